/*
 * Points a view at a URL. Loads already under way into that view are cancelled first, so the
 * stored image, the default or the later download that ends up showing belongs to the newest call.
 */
#include "social/Views/RoundedImageView+RemoteImageCache.h"

#include "net/Networking/Images/RemoteImageCache.h"
#include "social/Views/UIImage+KNExtras.h"

void setImageWithURLDefaultImageName(const Ref<RoundedImageView>& view, const Ref<NSURL>& url, std::string_view defaultImageName) {
  if (!view) return;
  Ref<RemoteImageCache> cache = RemoteImageCache::sharedCache();
  cache->cancelLoadsIntoView(view.get());  // an earlier URL still on its way must not land over this one
  if (Ref<UIImage> stored = cache->cacheFetch(url)) {
    view->setImage(stored);
    return;
  }
  view->setImage(libraryImageNamed(defaultImageName, view->objectClass()));
  // The callback receives a plain UIView; the cast relies on the target being the RoundedImageView
  // handed to the loader here.
  auto loader = makeRef<ImageViewLoader>(view, [](UIView* target, const Ref<UIImage>& image) {
    static_cast<RoundedImageView*>(target)->setImage(image);
  });
  cache->loadImageURLReturnTo(url, loader);
}
