#pragma once
// The earlier download queue: no estimates, no progress and no archives. A file with a
// destination is announced to the delegate and then moved there; the bytes of an entry without
// one go to the delegate instead of a file. A failed fetch aborts the queue.

#include <string>

#include "net/Networking/SequentialDownloadQueue.h"

class BBHDownloadQueue;
class NSData;
class NSError;
class NSString;

// Every operation is optional.
class BBHDownloadQueueDelegate {
 public:
  virtual ~BBHDownloadQueueDelegate() = default;
  virtual void downloadQueueDidDownloadURLToDestinationPath(BBHDownloadQueue*, NSString* /*url*/, NSString* /*path*/) {}
  virtual void downloadQueueDidDownloadURLReceivingData(BBHDownloadQueue*, NSString* /*url*/, NSData* /*data*/) {}
  virtual void downloadQueueDidFinish(BBHDownloadQueue*) {}
  virtual void downloadQueueDidAbortError(BBHDownloadQueue*, NSError*) {}
};

class BBHDownloadQueue : public SequentialDownloadQueue {
  BOPBOP_CLASS(BBHDownloadQueue, SequentialDownloadQueue)

  static Ref<BBHDownloadQueue> queue() { return makeRef<BBHDownloadQueue>(); }

  void queueURLDestinationPath(const Ref<NSString>& url, const std::string& destination);
  void queueURL(const Ref<NSString>& url);

  void downloadEndedWithData(const Ref<NSData>& data);  // the downloader's selector

 protected:
  std::string temporaryPathForDownload() override;
  Ref<Downloader> startDownload(const Ref<NSString>& url, const std::string& location) override;
  void tellFinish() override;
  void tellAbort(const Ref<NSError>& error) override;

 private:
  BBHDownloadQueueDelegate* listener(id& holder) const;
};
