/*
 * A request for a URL is answered from the cache at once or joins that URL's entry in waiting_,
 * and pumpDownloadQueue starts downloads while loading_ is below the limit. A finished download is
 * stored in a file, the index and memory, its receivers are told, and downloadFinished frees the
 * slot and pumps again. The absolute URL text is the shared key of waiting_, loading_, the index
 * and the memory copies. Index entries are replaced on use, which gives eviction its order.
 */
#include "net/Networking/Images/RemoteImageCache.h"

#include <algorithm>
#include <cstdlib>

#include "net/Networking/Additions/KNExtras.h"
#include "net/Networking/Additions/KNReachability.h"
#include "net/Networking/Backend/HTTPRequest.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIImageView.h"

// ---- receivers ----

ImageViewLoader::ImageViewLoader(Ref<UIView> view, ImageSetter setImage)
    : view_(std::move(view)), setImage_(std::move(setImage)) {}

// The cast back to UIImageView holds because the loader is given that very view.
Ref<ImageViewLoader> ImageViewLoader::loaderWithView(const Ref<UIImageView>& view) {
  return makeRef<ImageViewLoader>(view, [](UIView* target, const Ref<UIImage>& image) {
    static_cast<UIImageView*>(target)->setImage(image);
  });
}

void ImageViewLoader::remoteImageLoaded(UIImage* image) {
  if (!view_) return;
  // A null image leaves the view as it was, so a default image stays visible.
  if (image) setImage_(view_.get(), Ref<UIImage>(image));
  view_->setFrame(view_->frame());
}

void setImageWithURL(const Ref<UIImageView>& view, const Ref<NSURL>& url, const Ref<UIImage>& defaultImage) {
  if (!view) return;
  // The default image has to go in first: a cached URL sets its image during the call below, and
  // the default would cover it.
  if (defaultImage) view->setImage(defaultImage);
  RemoteImageCache::sharedCache()->loadImageURLReturnTo(url, ImageViewLoader::loaderWithView(view));
}

// ---- the cache ----

namespace {

// One slot serves both sharedCache and resetSharedCache, and is made when first asked for.
Ref<RemoteImageCache>& sharedSlot() {
  static Ref<RemoteImageCache> shared;
  return shared;
}

std::string keyOf(const Ref<NSURL>& url) { return url ? url->absoluteString()->utf8() : std::string(); }

// An index entry names one file directly in the cache folder; anything else could reach outside it.
bool isPlainFileName(const NSString* name) {
  if (!name) return false;
  const std::string& text = name->utf8();
  // A name such as "../a" is refused for its slash. A NUL is refused because it would end a C path
  // early.
  return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos &&
         text.find('\0') == std::string::npos;
}

// Returns nil for an entry of the wrong shape as well as for an unfit name. Code that turns an
// index entry into a path gets the name here, so the check comes before the path is built.
Ref<NSString> fileNameOf(const id& entry) {
  auto* dictionary = dynamic_cast<NSDictionary*>(entry.get());
  if (!dictionary) return nullptr;
  Ref<NSString> name = castRef<NSString>(dictionary->objectForKey("filename"));
  return isPlainFileName(name.get()) ? name : nullptr;
}

// The time of use is set to now, so putting a new entry under the same key is how a use is
// recorded.
Ref<NSDictionary> entryFor(const Ref<NSString>& fileName) {
  return NSDictionary::dictionaryWithEntries({{"filename", fileName}, {"used", NSDate::date()}});
}

}  // namespace

RemoteImageCache::RemoteImageCache() {
  loadIndex();
  // A null notification asks for the present status, so the download limit is set before the first
  // request.
  reachabilityChanged(nullptr);
}

Ref<RemoteImageCache> RemoteImageCache::create() {
  auto cache = makeRef<RemoteImageCache>();
  // The block holds a plain pointer. A Ref in it would keep the cache alive for as long as it is
  // registered, and the destructor that unregisters it could not run.
  RemoteImageCache* observer = cache.get();  // removed in the destructor
  NSNotificationCenter::defaultCenter()->addObserver(
      cache, [observer](NSNotification* notification) { observer->reachabilityChanged(notification); },
      std::string(KNReachabilityChangedNotification), nullptr);
  return cache;
}

RemoteImageCache::~RemoteImageCache() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

Ref<RemoteImageCache> RemoteImageCache::sharedCache() {
  // The cache can be made again after a reset, but the static inside registers the exit handler
  // just once for the process.
  Ref<RemoteImageCache>& shared = sharedSlot();
  if (!shared) {
    shared = create();
    // Registered after what the cache uses was made, so the index is written before that goes.
    static const bool savesAtExit = [] { return std::atexit([] { RemoteImageCache::resetSharedCache(); }) == 0; }();
    (void)savesAtExit;
  }
  return shared;
}

void RemoteImageCache::resetSharedCache() {
  // The slot is emptied before saving, and the cache goes at the end of this method unless someone
  // else still holds it.
  Ref<RemoteImageCache> shared = std::move(sharedSlot());
  if (shared) shared->saveCacheAtomically(true);
}

std::string RemoteImageCache::cacheRootDirectory() const { return ApplicationHome::cachesPath(); }

void RemoteImageCache::loadIndex() {
  Ref<NSDictionary> stored = PropertyListFile::dictionaryWithContentsOfFile(cacheDictionaryPath());
  if (!stored) return;
  for (const auto& [key, entry] : *stored) {
    // Drops entries without a text key or a plain file name. evictLeastUsed casts the keys to
    // NSString without a check and depends on this. Whether the file still exists is looked up
    // later, in storedFileName.
    if (!dynamic_cast<NSString*>(key.get()) || !fileNameOf(entry)) continue;
    cache_->setObjectForKey(entry, key);
  }
}

void RemoteImageCache::saveCacheAtomically(bool atomically) const {
  PropertyListFile::writeToFileAtomically(cache_, cacheDictionaryPath(), atomically);  // a failed write is only a lost cache
}

void RemoteImageCache::reachabilityChanged(NSNotification* notification) {
  // -1 stands for a notification without a usable status; it falls outside the table below and
  // leaves the limit unchanged.
  int32_t status = -1;
  if (notification) {
    const Ref<NSDictionary>& info = notification->userInfo();
    auto* current = info ? dynamic_cast<NSNumber*>(info->objectForKey(KNReachabilityCurrentStatusKey).get()) : nullptr;
    if (current) status = current->intValue();
  } else {
    status = KNReachability::sharedReachability()->internetConnectionStatus();
  }
  // Status 0 allows one download at a time, 1 allows three and 2 allows five.
  static constexpr int32_t kLimitByStatus[] = {1, 3, 5};
  if (status >= 0 && status <= 2) maxLoadCount_ = kLimitByStatus[status];
  // Each pump starts at most one download, so it is called once per free slot: a limit of 5 with 2
  // running gives three calls. When the limit drops below the running count the difference is
  // negative, nothing starts, and the running downloads go on.
  for (int32_t free = maxLoadCount_ - static_cast<int32_t>(loading_.size()); free > 0; --free) pumpDownloadQueue();
}

void RemoteImageCache::loadImageURLReturnToWithObject(const Ref<NSURL>& url, const id& receiver, const id& object) {
  if (!receiver) return;
  // A receiver waits for one URL at a time, so its earlier request is dropped first. This comes
  // before the null check, so asking for a null URL simply withdraws the receiver. An entry left
  // without receivers stays and its download still fills the cache.
  for (auto& [key, waiting] : waiting_) std::erase(waiting.queue, receiver);
  if (!url) return;
  if (Ref<UIImage> image = cacheFetch(url)) {
    // A cached image is delivered before this method returns.
    if (auto* told = dynamic_cast<RemoteImageCacheDelegate*>(receiver.get())) told->remoteImageLoaded(image.get());
    return;
  }
  // Receivers asking for the same URL share one entry, and so one download, even when it is
  // already running.
  DelegateQueue& waiting = waiting_[keyOf(url)];
  waiting.url = url;
  waiting.object = object;
  if (std::find(waiting.queue.begin(), waiting.queue.end(), receiver) == waiting.queue.end()) waiting.queue.push_back(receiver);
  // Asking again moves a URL to the front. With A at 2 and B at 3 both waiting, a new request for
  // A makes it 4, and it starts before B.
  waiting.date = ++requestOrder_;
  pumpDownloadQueue();
}

void RemoteImageCache::cancelImageURLForView(const Ref<NSURL>& url, const NSObject* receiver) {
  std::lock_guard<std::recursive_mutex> guard(waitingLock_);
  auto found = waiting_.find(keyOf(url));
  if (found == waiting_.end()) return;
  std::vector<id>& queue = found->second.queue;
  if (queue.size() == 1) {
    waiting_.erase(found);
    return;
  }
  std::erase_if(queue, [receiver](const id& each) { return each.get() == receiver; });
}

void RemoteImageCache::cancelLoadsIntoView(const UIView* view) {
  std::lock_guard<std::recursive_mutex> guard(waitingLock_);
  for (auto& [key, waiting] : waiting_) {
    // Loaders are compared by their view, since loaderWithView makes a new one each time. Other
    // kinds of receiver stay, and so does the entry itself, so the image is still downloaded and
    // cached.
    std::erase_if(waiting.queue, [view](const id& each) {
      auto* loader = dynamic_cast<ImageViewLoader*>(each.get());
      return loader && loader->view().get() == view;
    });
  }
}

void RemoteImageCache::cacheImageURL(const Ref<NSURL>& url) {
  if (!url || storedFileName(url)) return;
  // A new entry keeps date 0, while requests with a receiver count from 1, so prefetching yields
  // to them. An entry already waiting keeps its date and receivers.
  DelegateQueue& waiting = waiting_[keyOf(url)];
  waiting.url = url;
  pumpDownloadQueue();
}

std::string RemoteImageCache::filePath(const NSString& fileName) const { return cacheFilesPath() + "/" + fileName.utf8(); }

Ref<NSString> RemoteImageCache::storedFileName(const Ref<NSURL>& url) {
  Ref<NSString> fileName = fileNameOf(cache_->objectForKey(keyOf(url)));
  // Returns here both for no entry, as nil, and for an entry whose file is present.
  if (!fileName || NSFileManager::defaultManager()->fileExistsAtPath(filePath(*fileName))) return fileName;
  removeImageURL(url);  // the file was deleted from under the index
  return nullptr;
}

void RemoteImageCache::forgetURL(const std::string& key) {
  // The name has to be read before the entry goes, as nothing else records which file belongs to
  // the key.
  if (Ref<NSString> fileName = fileNameOf(cache_->objectForKey(key))) {
    NSFileManager::defaultManager()->removeItemAtPathError(filePath(*fileName));
  }
  cache_->removeObjectForKey(key);
  memoryCache_.erase(key);
}

void RemoteImageCache::removeImageURL(const Ref<NSURL>& url) {
  if (!url) return;
  forgetURL(keyOf(url));
  saveCacheAtomically(false);
}

// Checks the file even when a memory copy exists, so an image whose file was deleted counts as
// missing and can be downloaded again.
Ref<UIImage> RemoteImageCache::cacheFetch(const Ref<NSURL>& url) {
  if (!url) return nullptr;
  Ref<NSString> fileName = storedFileName(url);
  if (!fileName) return nullptr;
  const std::string key = keyOf(url);
  // Memory hits count as uses too, otherwise an image in constant use could be evicted. The new
  // time is in the index in memory and reaches the disk with the next save.
  cache_->setObjectForKey(entryFor(fileName), key);
  if (auto found = memoryCache_.find(key); found != memoryCache_.end()) return found->second;
  Ref<UIImage> image = UIImage::imageWithContentsOfFile(filePath(*fileName));
  if (!image) {
    // A file that no longer decodes is forgotten, so the next request downloads it instead of
    // failing on it again.
    removeImageURL(url);
    return nullptr;
  }
  memoryCache_[key] = image;
  return image;
}

// A pure question: unlike cacheFetch it records no use and removes nothing, and a memory copy is
// enough for a yes.
bool RemoteImageCache::containsURL(const Ref<NSURL>& url) const {
  const std::string key = keyOf(url);
  if (memoryCache_.count(key)) return true;
  Ref<NSString> fileName = fileNameOf(cache_->objectForKey(key));
  return fileName && NSFileManager::defaultManager()->fileExistsAtPath(filePath(*fileName));
}

void RemoteImageCache::pumpDownloadQueue() {
  // Starts one download at most, and none when the limit is reached.
  if (static_cast<int32_t>(loading_.size()) >= maxLoadCount_ || waiting_.empty()) return;
  const DelegateQueue* newest = nullptr;
  for (const auto& [key, waiting] : waiting_) {
    // A URL stays in waiting_ while it loads so that late receivers can join, hence this check
    // against starting it twice.
    if (loading_.count(key)) continue;
    // Equal dates, as prefetched URLs have, leave the first in key order chosen.
    if (!newest || waiting.date > newest->date) newest = &waiting;
  }
  if (!newest) return;  // every waiting URL is already on its way
  // The slot is taken before the request starts, so a pump during the start already counts it.
  loading_.insert(keyOf(newest->url));
  Ref<HTTPRequest> request = HTTPRequest::dataWithURL(newest->url);
  request->setTargetDoneActionErrorAction(id(this), Selector("downloadSuccess:"), Selector("downloadFinished:"));
  request->startRequest();
}

// Writes the file first, then the index entry, then the memory copy. The new name is a fresh UUID,
// so the older file is untouched until the new one is written, and a failed write leaves the older
// entry valid. The decoded image is returned even when it could not be written, so the receivers
// still get it.
Ref<UIImage> RemoteImageCache::storeDownload(HTTPRequest* request) {
  const Ref<NSMutableData>& data = request->data();
  Ref<UIImage> image = data ? UIImage::imageWithData(static_cast<const uint8_t*>(data->bytes()), data->length()) : nullptr;
  const std::string key = keyOf(request->url());
  Ref<NSString> fileName = image ? NSUUID::UUID()->UUIDString() : nullptr;
  // An unwritten file is not indexed: the entry would outlive the memory copy and block prefetching.
  if (fileName && FileData::writeDataToFile(data, filePath(*fileName), false)) {
    // Must come before the two lines below: forgetURL clears the entry and memory copy under this
    // same key.
    if (cache_->objectForKey(key)) forgetURL(key);  // the older file goes with its entry
    cache_->setObjectForKey(entryFor(fileName), key);
    memoryCache_[key] = image;
  }
  evictLeastUsed();
  saveCacheAtomically(false);
  return image;
}

void RemoteImageCache::evictLeastUsed() {
  // Exactly 120 entries are left alone; with 123, the loop below forgets three and stops.
  if (cache_->count() <= kMaximumStoredImages) return;
  Ref<NSArray> keys = cache_->allKeys()->sortedArrayUsingComparator([this](const id& a, const id& b) {
    auto* first = dynamic_cast<NSDictionary*>(cache_->objectForKey(a).get());
    auto* second = dynamic_cast<NSDictionary*>(cache_->objectForKey(b).get());
    return first && second ? KNExtras::compareByUsed(*first, *second) : NSOrderedSame;
  });
  // The sorted keys are an array of their own, so entries can be removed from the index during the
  // walk.
  for (const id& key : *keys) {
    if (cache_->count() <= kMaximumStoredImages) break;
    forgetURL(static_cast<NSString*>(key.get())->utf8());
  }
}

void RemoteImageCache::cacheRequest(HTTPRequest* request) {
  // Stores the answer without telling receivers or freeing a download slot, unlike
  // downloadSuccess.
  if (request) storeDownload(request);
}

void RemoteImageCache::downloadSuccess(HTTPRequest* request) {
  if (!request) return;
  Ref<RemoteImageCache> self(this);
  // Stored before anyone is told, so a receiver that asks for the same URL from its callback can
  // find it in the cache.
  Ref<UIImage> image = storeDownload(request);
  // A copy of the queue, so a receiver that cancels or asks for another URL while being told does
  // not change the list being walked. The image is null for all of them when the bytes did not
  // decode.
  std::vector<id> receivers;
  {
    std::lock_guard<std::recursive_mutex> guard(waitingLock_);
    if (auto found = waiting_.find(keyOf(request->url())); found != waiting_.end()) receivers = found->second.queue;
    for (const id& receiver : receivers) {
      if (auto* told = dynamic_cast<RemoteImageCacheDelegate*>(receiver.get())) told->remoteImageLoaded(image.get());
    }
  }
  downloadFinished(request);
}

// Ends a download either way: called last by downloadSuccess, and directly as the request's error
// action. In the second case the receivers are dropped without a call.
void RemoteImageCache::downloadFinished(HTTPRequest* request) {
  if (!request) return;
  const std::string key = keyOf(request->url());
  loading_.erase(key);
  // The entry must be gone before pumping, or the same URL, no longer in loading_, could be picked
  // and downloaded again.
  waiting_.erase(key);
  pumpDownloadQueue();
}

// The first two names must match the selectors given to the request in pumpDownloadQueue, since
// its answers are sent by name.
BOPBOP_REGISTER(RemoteImageCache) {
  cls.method<&RemoteImageCache::downloadSuccess>("downloadSuccess:");
  cls.method<&RemoteImageCache::downloadFinished>("downloadFinished:");
  cls.method<&RemoteImageCache::pumpDownloadQueue>("pumpDownloadQueue");
}
