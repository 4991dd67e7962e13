#pragma once
// What both download queues share: a strictly sequential list of single-file downloads, each
// fetched into a temporary file and then put in place. A started queue keeps itself alive until
// it has reported its finish or its abort, or is cancelled; after an abort nothing further is
// fetched.
//
// An entry is a mutable dictionary: "sourceURL", "destinationPath" (optional in the earlier
// queue) and, once dispatched, "downloadLocation" (the temporary file).

#include <string>

#include "net/Networking/Downloader.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/runtime/NSObject.h"

class NSError;
class NSString;

class SequentialDownloadQueue : public NSObject {
  BOPBOP_CLASS(SequentialDownloadQueue, NSObject)

  void start();
  // Empties the pending list and drops the running download; no delegate call follows.
  void cancelAllDownloads();

  const Ref<NSMutableArray>& downloads() const noexcept { return downloads_; }  // the pending entries
  id delegate() const { return delegate_.lock(); }  // not owned
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  const Ref<NSDictionary>& userInfo() const noexcept { return userInfo_; }
  void setUserInfo(const Ref<NSDictionary>& userInfo);  // a copy

  // Removes the destination, makes its parent folder and moves the temporary file there (copied
  // when the move fails). False, with the error, when the file could not be put in place.
  static bool moveIntoPlace(const std::string& temporary, const std::string& destination, Ref<NSError>* error);

 protected:
  static constexpr const char* kSourceURL = "sourceURL";
  static constexpr const char* kDestinationPath = "destinationPath";
  static constexpr const char* kDownloadLocation = "downloadLocation";

  void appendEntry(const Ref<NSMutableDictionary>& entry) { downloads_->addObject(entry); }
  // The next entry's fetch; false when none is pending.
  bool dispatch();
  // The current file is done: the next one, or the finish when none is left.
  void continueWithNextFile();
  // Removes the temporary file, tells the delegate and lets the queue go.
  void abortWithError(const Ref<NSError>& error);

  virtual std::string temporaryPathForDownload() = 0;
  virtual Ref<Downloader> startDownload(const Ref<NSString>& url, const std::string& location) = 0;
  virtual void tellFinish() = 0;
  virtual void tellAbort(const Ref<NSError>& error) = 0;

  std::string currentString(const char* key) const;

  Weak<NSObject> delegate_;
  Ref<NSMutableArray> downloads_ = NSMutableArray::array();
  Ref<NSMutableDictionary> currentDownloadInfo_;
  Ref<Downloader> currentDownload_;
  int32_t originalDownloadCount_ = 0;
  Ref<NSDictionary> userInfo_;

 private:
  Ref<SequentialDownloadQueue> keepAlive_;
};
