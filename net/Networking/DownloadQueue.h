#pragma once
// The download queue of song packages: each file is fetched by a `Downloader`, written to a
// temporary file, moved to its destination and, when its address names a zip archive, extracted
// there with its single top folder hoisted. Progress is computed on demand from byte counts.
//
// A file that fails (a failed fetch, a write or an extraction that fails) aborts the queue and
// leaves its destination as it was. An entry with an install path is a shared dependency: it is
// fetched into <install path>.download/<its name> (so a lone top folder of its archive is
// hoisted as usual) and exchanged into the install path only once complete and only when it is
// a folder with a readable "Info.plist".

#include <cstdint>
#include <string>

#include "net/Networking/SequentialDownloadQueue.h"

class DownloadQueue;
class NSError;
class NSNumber;
class NSString;

// Every operation is optional.
class DownloadQueueDelegate {
 public:
  virtual ~DownloadQueueDelegate() = default;
  virtual void downloadQueueDidDownloadURLToDestinationPath(DownloadQueue*, NSString* /*url*/, NSString* /*path*/) {}
  virtual void downloadQueueDidFinish(DownloadQueue*) {}
  virtual void downloadQueueDidAbortError(DownloadQueue*, NSError*) {}
};

class DownloadQueue : public SequentialDownloadQueue {
  BOPBOP_CLASS(DownloadQueue, SequentialDownloadQueue)

  static Ref<DownloadQueue> queue() { return makeRef<DownloadQueue>(); }

  void queueURLDestinationPathEstimatedSize(const Ref<NSString>& url, const std::string& destination,
                                            const Ref<NSNumber>& estimatedSize);
  // A shared dependency folder, fetched aside and then exchanged into `installPath`.
  void queueDependency(const Ref<NSString>& url, const std::string& installPath, const Ref<NSNumber>& estimatedSize);

  float progress();
  float oldprogress() const;
  static int32_t estimatedBytesForDownload(const Ref<NSDictionary>& entry);
  int32_t totalBytesLoaded() const noexcept { return totalBytesLoaded_; }

  void downloadEnded();  // the downloader's selector

 protected:
  std::string temporaryPathForDownload() override;
  Ref<Downloader> startDownload(const Ref<NSString>& url, const std::string& location) override;
  void tellFinish() override;
  void tellAbort(const Ref<NSError>& error) override;

 private:
  DownloadQueueDelegate* listener(id& holder) const;
  // Nil once the current file is in place; else why it is not.
  Ref<NSError> placeCurrentFile(const Ref<NSString>& source, const std::string& destination,
                                const std::string& installPath);

  int32_t totalBytesLoaded_ = 0;
  float lastProgressReported_ = 0.0f;
};
