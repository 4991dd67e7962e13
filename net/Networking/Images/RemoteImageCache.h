#pragma once
// The shared URL image cache: decoded images in memory, downloaded files in the Caches folder
// listed by the index "cache.plist" (at most 120, the least recently used go first), and per URL
// the receivers waiting for it. Downloads run a few at a time, as many as reachability allows,
// the most recently requested URL first.
//
// Sections: the receiver protocol and the image-view loader; the cache.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/NSMutableDictionary.h"
#include <mutex>
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/NSObject.h"

class HTTPRequest;
class NSNotification;
class UIImageView;
class UIView;

// ---- receivers ----

// What a receiver object implements: the image, or nil when the answer did not decode.
class RemoteImageCacheDelegate {
 public:
  virtual ~RemoteImageCacheDelegate() = default;
  virtual void remoteImageLoaded(UIImage* image) = 0;
};

// Puts a loaded image into a view through the view's own image setter.
class ImageViewLoader : public NSObject, public RemoteImageCacheDelegate {
 public:
  using ImageSetter = std::function<void(UIView* view, const Ref<UIImage>& image)>;
  ImageViewLoader(Ref<UIView> view, ImageSetter setImage);
  static Ref<ImageViewLoader> loaderWithView(const Ref<UIImageView>& view);

  const Ref<UIView>& view() const noexcept { return view_; }
  // Sets the image when there is one, then the view's frame again to its current value.
  void remoteImageLoaded(UIImage* image) override;

 private:
  Ref<UIView> view_;
  ImageSetter setImage_;
};

// Shows the default image when given, then loads the URL into the view.
void setImageWithURL(const Ref<UIImageView>& view, const Ref<NSURL>& url, const Ref<UIImage>& defaultImage);

// ---- the cache ----

class RemoteImageCache : public NSObject {
  BOPBOP_CLASS(RemoteImageCache, NSObject)

  static constexpr size_t kMaximumStoredImages = 120;

  // Reads the index and the download limit; create() also observes reachability changes.
  RemoteImageCache();
  ~RemoteImageCache() override;
  static Ref<RemoteImageCache> create();
  static Ref<RemoteImageCache> sharedCache();
  // Writes the shared cache's index atomically and forgets the cache (at exit, and between tests).
  static void resetSharedCache();

  void loadImageURLReturnTo(const Ref<NSURL>& url, const id& receiver) { loadImageURLReturnToWithObject(url, receiver, nullptr); }
  void loadImageURLReturnToWithObject(const Ref<NSURL>& url, const id& receiver, const id& object);
  // A download already running goes on.
  void cancelImageURLForView(const Ref<NSURL>& url, const NSObject* receiver);
  // Drops every image-view loader for `view`, so a reused view shows no late image.
  void cancelLoadsIntoView(const UIView* view);
  // Prefetch.
  void cacheImageURL(const Ref<NSURL>& url);
  void removeImageURL(const Ref<NSURL>& url);
  Ref<UIImage> cacheFetch(const Ref<NSURL>& url);
  bool containsURL(const Ref<NSURL>& url) const;
  void pruneMemoryCache() { memoryCache_.clear(); }
  void saveCacheAtomically(bool atomically) const;

  std::string cacheRootDirectory() const;
  std::string cacheDictionaryPath() const { return cacheRootDirectory() + "/cache.plist"; }
  std::string cacheFilesPath() const { return cacheRootDirectory(); }

  void pumpDownloadQueue();
  void downloadSuccess(HTTPRequest* request);
  void downloadFinished(HTTPRequest* request);
  void cacheRequest(HTTPRequest* request);
  // Nil: read the shared reachability's status.
  void reachabilityChanged(NSNotification* notification);

  int32_t maxLoadCount() const noexcept { return maxLoadCount_; }
  size_t loadingCount() const noexcept { return loading_.size(); }
  // The index, absolute URL text → {"filename", "used"}.
  const Ref<NSMutableDictionary>& cache() const noexcept { return cache_; }

 private:
  // The receivers waiting for one URL.
  struct DelegateQueue {
    Ref<NSURL> url;
    std::vector<id> queue;
    uint64_t date = 0;  // order of the last addition: the clock's dates tie under a virtual clock
    id object;
  };

  void loadIndex();
  std::string filePath(const NSString& fileName) const;
  // The file name of the URL's entry; an entry whose file is gone is forgotten (nil).
  Ref<NSString> storedFileName(const Ref<NSURL>& url);
  // Removes file, index entry and memory copy; the index is written by the caller.
  void forgetURL(const std::string& key);
  // The image stored, or nil when the bytes do not decode.
  Ref<UIImage> storeDownload(HTTPRequest* request);
  void evictLeastUsed();

  std::map<std::string, DelegateQueue> waiting_;
  std::set<std::string> loading_;
  Ref<NSMutableDictionary> cache_ = NSMutableDictionary::dictionary();
  std::unordered_map<std::string, Ref<UIImage>> memoryCache_;
  int32_t maxLoadCount_ = 1;
  uint64_t requestOrder_ = 0;
  std::recursive_mutex waitingLock_;  // held while the waiting receivers are walked
};
