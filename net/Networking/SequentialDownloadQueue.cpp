/*
 * Downloads a list of files one after another, each to a temporary path. Each continuation
 * dispatches the next entry until the list is empty and the finish is reported; an error drops the
 * rest and reports an abort instead. From start until that report or a cancel, the queue holds a
 * reference to itself, so methods that clear it first take a local one.
 */
#include "net/Networking/SequentialDownloadQueue.h"

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

// A queue that will never report (nothing to fetch, or cancelled) does not keep itself alive, so
// its owner's release frees it.
void SequentialDownloadQueue::start() {
  // Counted before dispatch takes the first entry off the list.
  originalDownloadCount_ = static_cast<int32_t>(downloads_->count());
  Ref<SequentialDownloadQueue> self(this);
  keepAlive_ = self;
  if (!dispatch()) keepAlive_ = nullptr;
}

void SequentialDownloadQueue::cancelAllDownloads() {
  Ref<SequentialDownloadQueue> self(this);
  keepAlive_ = nullptr;
  // Emptied before the cancel, so that a dispatch during it would find nothing to start.
  downloads_->removeAllObjects();
  if (currentDownload_) currentDownload_->cancel();
  if (currentDownloadInfo_) NSFileManager::defaultManager()->removeItemAtPathError(currentString(kDownloadLocation));
  currentDownload_ = nullptr;
  currentDownloadInfo_ = nullptr;
}

void SequentialDownloadQueue::setUserInfo(const Ref<NSDictionary>& userInfo) {
  userInfo_ = userInfo ? NSDictionary::dictionaryWithDictionary(userInfo) : nullptr;
}

bool SequentialDownloadQueue::dispatch() {
  if (downloads_->count() == 0) return false;
  // Held by the member before it leaves the list, which may own the only other reference. Entries
  // must be mutable, as the temporary path is written into them.
  currentDownloadInfo_ = castRef<NSMutableDictionary>(downloads_->objectAtIndex(0));
  downloads_->removeObjectAtIndex(0);
  std::string location = temporaryPathForDownload();
  currentDownloadInfo_->setObjectForKey(NSString::stringWithUTF8String(location), kDownloadLocation);
  currentDownload_ = startDownload(castRef<NSString>(currentDownloadInfo_->objectForKey(kSourceURL)), location);
  return true;
}

void SequentialDownloadQueue::continueWithNextFile() {
  Ref<SequentialDownloadQueue> self(this);
  currentDownloadInfo_ = nullptr;
  currentDownload_ = nullptr;
  if (dispatch()) return;
  // The self-reference is dropped only after the report, and the local one keeps the members valid
  // until the method returns.
  tellFinish();
  keepAlive_ = nullptr;
}

void SequentialDownloadQueue::abortWithError(const Ref<NSError>& error) {
  Ref<SequentialDownloadQueue> self(this);
  // The partial file goes first, since its path is stored in the info cleared below.
  if (currentDownloadInfo_) NSFileManager::defaultManager()->removeItemAtPathError(currentString(kDownloadLocation));
  downloads_->removeAllObjects();
  currentDownloadInfo_ = nullptr;
  currentDownload_ = nullptr;
  tellAbort(error);
  keepAlive_ = nullptr;
}

// Empty text when no download is current, or when the key is missing or holds something other than
// text.
std::string SequentialDownloadQueue::currentString(const char* key) const {
  Ref<NSString> text = currentDownloadInfo_ ? castRef<NSString>(currentDownloadInfo_->objectForKey(key)) : nullptr;
  return text ? text->utf8() : std::string();
}

bool SequentialDownloadQueue::moveIntoPlace(const std::string& temporary, const std::string& destination,
                                            Ref<NSError>* error) {
  auto files = NSFileManager::defaultManager();
  // A move does not overwrite, so an older file is cleared away first; the result is ignored
  // because there may be none.
  files->removeItemAtPathError(destination);
  auto parent = NSString::stringWithUTF8String(destination)->stringByDeletingLastPathComponent();
  files->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(parent->utf8(), true, nullptr);
  if (files->moveItemAtPathToPathError(temporary, destination)) return true;
  // When the move fails, as it can between volumes, a copy followed by removing the temporary
  // takes its place. Only this path fills in the error.
  files->removeItemAtPathError(destination);
  return files->copyItemAtPathToPathError(temporary, destination, error) &&
         files->removeItemAtPathError(temporary, error);
}

BOPBOP_REGISTER(SequentialDownloadQueue) {
  cls.method<&SequentialDownloadQueue::start>("start");
  cls.method<&SequentialDownloadQueue::cancelAllDownloads>("cancelAllDownloads");
}
