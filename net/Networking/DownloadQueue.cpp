/*
 * Takes each finished download to its place and reports progress for the queue as a whole. Entries
 * are dictionaries with an address, a destination and, where known, a size estimate and an install
 * path. When the current Downloader sends downloadEnded, the file is moved to its destination, a
 * zip is extracted, and a dependency's folder is exchanged into its install path. A failure in any
 * step aborts with its error; otherwise the bytes are added up, the delegate is told and the next
 * file follows.
 */
#include "net/Networking/DownloadQueue.h"

#include <sys/stat.h>

#include <algorithm>

#include "net/Networking/FolderExchange.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/net/URLErrors.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/Zip/BBHZipArchive.h"
#include "songs/Zip/DownloadedArchive.h"

namespace {

constexpr const char* kEstimatedSize = "estimatedSize";
constexpr const char* kInstallPath = "installPath";
constexpr const char* kAsideExtension = ".download";

bool namesZipArchive(const Ref<NSString>& url) {
  // The address decides, not the contents: "pack.ZIP" counts as an archive, a nil address does
  // not.
  return url && url->pathExtension()->lowercaseString()->utf8() == "zip";
}

bool isFolderWithReadableInfo(const std::string& path) {
  struct stat status{};
  // lstat looks at the entry itself, so a symbolic link to a folder is refused.
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         PropertyListFile::dictionaryWithContentsOfFile(path + "/Info.plist");
}

}  // namespace

void DownloadQueue::queueURLDestinationPathEstimatedSize(const Ref<NSString>& url, const std::string& destination,
                                                         const Ref<NSNumber>& estimatedSize) {
  auto entry = NSMutableDictionary::dictionary();
  // A nil address or size is left out of the entry, since a dictionary cannot hold nil; readers
  // must expect the key to be absent.
  if (url) entry->setObjectForKey(url, kSourceURL);
  entry->setObjectForKey(NSString::stringWithUTF8String(destination), kDestinationPath);
  if (estimatedSize) entry->setObjectForKey(estimatedSize, kEstimatedSize);
  appendEntry(entry);
}

void DownloadQueue::queueDependency(const Ref<NSString>& url, const std::string& installPath,
                                    const Ref<NSNumber>& estimatedSize) {
  auto install = NSString::stringWithUTF8String(installPath);
  // For "/a/Pack" the destination is "/a/Pack.download/Pack": the new folder is prepared beside
  // the installed one, which stays untouched until the exchange.
  queueURLDestinationPathEstimatedSize(url, installPath + kAsideExtension + "/" + install->lastPathComponent()->utf8(),
                                       estimatedSize);
  // Relies on appendEntry having left the new entry last in downloads_. The install path is what
  // marks an entry as a dependency.
  castRef<NSMutableDictionary>(downloads_->lastObject())
      ->setObjectForKey(NSString::stringWithUTF8String(installPath), kInstallPath);
}

int32_t DownloadQueue::estimatedBytesForDownload(const Ref<NSDictionary>& entry) {
  if (Ref<NSNumber> size = castRef<NSNumber>(entry->objectForKey(kEstimatedSize))) {
    // Kept within 0 and INT32_MAX: -5 becomes 0 and 5000000000 becomes 2147483647.
    return static_cast<int32_t>(std::clamp<long long>(size->longLongValue(), 0, INT32_MAX));
  }
  Ref<NSString> url = castRef<NSString>(entry->objectForKey(kSourceURL));
  // Without an estimate a file counts as 4096000 bytes if its address ends in ".m4a", and as
  // 100000 otherwise.
  return url && url->hasSuffix(".m4a") ? 4096000 : 100000;
}

float DownloadQueue::progress() {
  int64_t loaded = totalBytesLoaded_;
  int64_t remaining = 0;
  if (currentDownload_) {
    loaded += currentDownload_->loadedBytes();
    // A reply longer than expected leaves 0 to go, not a negative amount that would eat into the
    // waiting entries.
    remaining = std::max<int64_t>(0, int64_t(currentDownload_->expectedBytes()) - currentDownload_->loadedBytes());
  }
  for (const id& entry : *downloads_) remaining += estimatedBytesForDownload(castRef<NSDictionary>(entry));
  // With 300000 bytes loaded and 100000 to go this is 0.75. Nothing to go counts as complete,
  // which also avoids 0/0 for an empty queue.
  float p = remaining == 0 ? 1.0f : static_cast<float>(double(loaded) / double(loaded + remaining));
  // Small drops, as when a reply turns out larger than its estimate, are hidden.
  if (p < lastProgressReported_ && lastProgressReported_ - p < 0.15f) p = lastProgressReported_;
  // Later drops are measured from the value shown: after 0.60, a 0.50 still shows as 0.60, but a
  // 0.40 is let through.
  lastProgressReported_ = p;
  return p;
}

float DownloadQueue::oldprogress() const {
  if (originalDownloadCount_ == 0) return 1.0f;
  float count = static_cast<float>(originalDownloadCount_);
  float current = currentDownload_ ? currentDownload_->getProgress() : 1.0f;
  // Every file weighs the same here. Of 4 files with 2 waiting and the current one half done: 1 -
  // 3/4 + 0.5/4 = 0.375.
  return 1.0f - static_cast<float>(downloads_->count() + 1) / count + current / count;
}

void DownloadQueue::downloadEnded() {
  if (!currentDownload_ || !currentDownload_->finished()) return;
  // Keeps the queue alive to the end, as the delegate may let go of it when told.
  Ref<DownloadQueue> self(this);
  Ref<NSString> source = castRef<NSString>(currentDownloadInfo_->objectForKey(kSourceURL));
  const std::string destination = currentString(kDestinationPath);
  const std::string installPath = currentString(kInstallPath);
  Ref<NSError> failure = placeCurrentFile(source, destination, installPath);
  // Removed on success and failure alike, and only after placeCurrentFile, which on success has
  // already moved the new folder out of it.
  if (!installPath.empty()) NSFileManager::defaultManager()->removeItemAtPathError(installPath + kAsideExtension);
  if (failure) {
    abortWithError(failure);
    return;
  }
  // Added in 64 bits and capped, so the 32-bit total stops at INT32_MAX instead of overflowing.
  totalBytesLoaded_ = static_cast<int32_t>(
      std::min<int64_t>(int64_t(totalBytesLoaded_) + currentDownload_->loadedBytes(), INT32_MAX));
  id holder;
  if (DownloadQueueDelegate* told = listener(holder)) {
    // A dependency is reported by its install path, because its destination lay in the folder just
    // removed.
    told->downloadQueueDidDownloadURLToDestinationPath(
        this, source.get(), NSString::stringWithUTF8String(installPath.empty() ? destination : installPath).get());
  }
  continueWithNextFile();
}

// Nothing is put in place from a failed fetch, so the destination keeps what it held.
Ref<NSError> DownloadQueue::placeCurrentFile(const Ref<NSString>& source, const std::string& destination,
                                             const std::string& installPath) {
  if (currentDownload_->failed()) {
    Ref<NSError> error = currentDownload_->error();
    // The caller takes nil as success, so a failed download that carries no error still needs one
    // made here.
    return error ? error : errorWithDescription(NSURLErrorDomain, NSURLErrorUnknown, "the download failed");
  }
  Ref<NSError> error;
  if (!moveIntoPlace(currentString(kDownloadLocation), destination, &error)) return error;
  // Extraction works on the destination, so the move has to come first.
  if (namesZipArchive(source) && !extractDownloadedArchive(destination)) {
    return errorWithDescription(BBHZipArchiveErrorDomain, 1,
                                "the archive from " + std::string(textOf(source)) + " cannot be extracted");
  }
  if (installPath.empty()) return nullptr;
  // Checked before the exchange, so a download without a readable Info.plist cannot replace an
  // installed folder.
  if (!isFolderWithReadableInfo(destination)) {
    return errorWithDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                std::string(textOf(source)) + " is not a folder with a readable Info.plist");
  }
  if (!exchangeIntoPlace(destination, installPath, &error)) return error;
  return nullptr;
}

std::string DownloadQueue::temporaryPathForDownload() {
  // Joined without a slash, so the temporary directory's path has to end in one. The UUID keeps
  // downloads from sharing a file.
  return NSTemporaryDirectory()->utf8() + NSUUID::UUID()->UUIDString()->utf8();
}

Ref<Downloader> DownloadQueue::startDownload(const Ref<NSString>& url, const std::string& location) {
  return Downloader::downloadURLToDelegateSelector(url, location, id(this), Selector("downloadEnded"));
}

DownloadQueueDelegate* DownloadQueue::listener(id& holder) const {
  // The caller's holder keeps the delegate alive while the returned bare pointer is in use. The
  // result is null without a delegate, or with one that does not implement the interface.
  holder = delegate();
  return dynamic_cast<DownloadQueueDelegate*>(holder.get());
}

void DownloadQueue::tellFinish() {
  id holder;
  if (DownloadQueueDelegate* told = listener(holder)) told->downloadQueueDidFinish(this);
}

void DownloadQueue::tellAbort(const Ref<NSError>& error) {
  id holder;
  if (DownloadQueueDelegate* told = listener(holder)) told->downloadQueueDidAbortError(this, error.get());
}

BOPBOP_REGISTER(DownloadQueue) {
  cls.classMethod<&DownloadQueue::queue>("queue");
  cls.method<&DownloadQueue::progress>("progress");
  cls.method<&DownloadQueue::oldprogress>("oldprogress");
  cls.method<&DownloadQueue::totalBytesLoaded>("totalBytesLoaded");
  // startDownload passes this name to the Downloader as its selector, so the two must match.
  cls.method<&DownloadQueue::downloadEnded>("downloadEnded");
}
