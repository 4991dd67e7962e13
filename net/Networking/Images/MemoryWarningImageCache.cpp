/*
 * Both lookups and stores pass through listen(), so the table is tied to the current notification
 * centre before it is used.
 */
#include "net/Networking/Images/MemoryWarningImageCache.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIApplication.h"

void MemoryWarningImageCache::listen() {
  Ref<NSNotificationCenter> center = NSNotificationCenter::defaultCenter();
  // A replaced centre no longer matches the weak reference, so the table registers again with the
  // new one.
  if (listener_ && center_.lock() == center) return;
  listener_ = center->addObserverForNameObjectUsingBlock(std::string(UIApplicationDidReceiveMemoryWarningNotification),
                                                         nullptr, [this](NSNotification*) { removeAllImages(); });
  center_ = center;
}

Ref<UIImage> MemoryWarningImageCache::imageForKey(const std::string& key) {
  listen();
  auto found = images_.find(key);
  return found == images_.end() ? nullptr : found->second;
}

void MemoryWarningImageCache::setImageForKey(const Ref<UIImage>& image, const std::string& key) {
  listen();
  // A null image is ignored and leaves an earlier entry in place.
  if (image) images_[key] = image;
}
