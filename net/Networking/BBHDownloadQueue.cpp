/*
 * Supplies the fetching and reporting steps of a sequential queue. Each entry is a dictionary with
 * a URL and perhaps a destination; startDownload fetches it, and the downloader then calls
 * downloadEndedWithData, which reports the result and either goes on to the next entry or aborts.
 */
#include "net/Networking/BBHDownloadQueue.h"

#include <cstdint>

#include "net/Networking/BBHDownloader.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"
#include "platform/net/URLErrors.h"
#include "platform/runtime/ClassBuilder.h"

// A null URL or an empty destination leaves its key out. A missing destination key is what later
// sends the bytes to the delegate.
void BBHDownloadQueue::queueURLDestinationPath(const Ref<NSString>& url, const std::string& destination) {
  auto entry = NSMutableDictionary::dictionary();
  if (url) entry->setObjectForKey(url, kSourceURL);
  if (!destination.empty()) entry->setObjectForKey(NSString::stringWithUTF8String(destination), kDestinationPath);
  appendEntry(entry);
}

void BBHDownloadQueue::queueURL(const Ref<NSString>& url) { queueURLDestinationPath(url, {}); }

// One name per queue: its files are fetched one after another.
std::string BBHDownloadQueue::temporaryPathForDownload() {
  return NSTemporaryDirectory()->utf8() + std::to_string(reinterpret_cast<uintptr_t>(this));
}

Ref<Downloader> BBHDownloadQueue::startDownload(const Ref<NSString>& url, const std::string& location) {
  // An empty file name makes the downloader hand over bytes instead of writing them to the
  // temporary path.
  std::string file = currentString(kDestinationPath).empty() ? std::string() : location;
  return BBHDownloader::downloadURLToDelegateSelector(url, file, id(this), Selector("downloadEndedWithData:"));
}

void BBHDownloadQueue::downloadEndedWithData(const Ref<NSData>& data) {
  if (!currentDownload_ || !currentDownload_->finished()) return;
  // Keeps the queue alive to the end of this method, as a delegate may drop its last reference
  // during a callback.
  Ref<BBHDownloadQueue> self(this);
  if (currentDownload_->failed()) {
    Ref<NSError> error = currentDownload_->error();
    abortWithError(error ? error : errorWithDescription(NSURLErrorDomain, NSURLErrorUnknown, "the download failed"));
    return;
  }
  Ref<NSString> source = castRef<NSString>(currentDownloadInfo_->objectForKey(kSourceURL));
  Ref<NSString> destination = castRef<NSString>(currentDownloadInfo_->objectForKey(kDestinationPath));
  id holder;
  BBHDownloadQueueDelegate* told = listener(holder);
  if (!destination) {
    if (told) told->downloadQueueDidDownloadURLReceivingData(this, source.get(), data.get());
  } else {
    // The file is not at its destination yet during this callback, and a failed move still aborts
    // the queue afterwards.
    if (told) told->downloadQueueDidDownloadURLToDestinationPath(this, source.get(), destination.get());
    Ref<NSError> error;
    if (!moveIntoPlace(currentString(kDownloadLocation), destination->utf8(), &error)) {
      abortWithError(error);
      return;
    }
  }
  continueWithNextFile();
}

// Returns null without a delegate or with one of another type. The pointer is valid only while
// holder keeps the object.
BBHDownloadQueueDelegate* BBHDownloadQueue::listener(id& holder) const {
  holder = delegate();
  return dynamic_cast<BBHDownloadQueueDelegate*>(holder.get());
}

void BBHDownloadQueue::tellFinish() {
  id holder;
  if (BBHDownloadQueueDelegate* told = listener(holder)) told->downloadQueueDidFinish(this);
}

void BBHDownloadQueue::tellAbort(const Ref<NSError>& error) {
  id holder;
  if (BBHDownloadQueueDelegate* told = listener(holder)) told->downloadQueueDidAbortError(this, error.get());
}

BOPBOP_REGISTER(BBHDownloadQueue) {
  cls.classMethod<&BBHDownloadQueue::queue>("queue");
  cls.method<&BBHDownloadQueue::downloadEndedWithData>("downloadEndedWithData:");
}
