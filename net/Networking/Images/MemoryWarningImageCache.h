#pragma once
// A process-wide table of images by text that empties itself on every memory warning. It starts
// listening when first used, and again after the notification centre was replaced (tests).

#include <string>
#include <unordered_map>

#include "platform/graphics/UIImage.h"
#include "platform/runtime/NSObject.h"

class NSNotificationCenter;

class MemoryWarningImageCache {
 public:
  Ref<UIImage> imageForKey(const std::string& key);
  void setImageForKey(const Ref<UIImage>& image, const std::string& key);
  size_t count() const noexcept { return images_.size(); }
  void removeAllImages() { images_.clear(); }

 private:
  void listen();

  std::unordered_map<std::string, Ref<UIImage>> images_;
  id listener_;
  Weak<NSNotificationCenter> center_;
};
