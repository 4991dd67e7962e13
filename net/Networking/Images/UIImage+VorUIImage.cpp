/*
 * Looks an image up by name with imageNamed first, and only then in the hint bundle. Images from
 * the bundle go through one cache for the whole process, keyed by full path, so equal names in two
 * bundles do not collide. The initialiser at the end makes the same function callable by selector.
 */
#include "net/Networking/Images/UIImage+VorUIImage.h"

#include <string>

#include "net/Networking/Images/MemoryWarningImageCache.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIImage+Named.h"

namespace {
MemoryWarningImageCache& vorImageCache() {
  static MemoryWarningImageCache cache;  // main thread only
  return cache;
}
}  // namespace

Ref<UIImage> vorUIImageNamedWithBundleHint(std::string_view name, const Ref<NSBundle>& bundle) {
  if (Ref<UIImage> image = imageNamed(name)) return image;
  if (!bundle || name.empty()) return nullptr;
  const size_t dot = name.find('.');
  const std::string_view resource = name.substr(0, dot);
  // "a.b.png" gives "a" and "b.png"; "icon" gives "icon" and an empty type.
  const std::string_view type = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  Ref<NSString> path = bundle->pathForResourceOfType(resource, type);
  if (!path) return nullptr;
  if (Ref<UIImage> cached = vorImageCache().imageForKey(path->utf8())) return cached;
  Ref<UIImage> image = UIImage::imageWithContentsOfFile(path->utf8());
  // A failed load is not kept, so the next call tries the file again.
  if (image) vorImageCache().setImageForKey(image, path->utf8());
  return image;
}

namespace {
const bool registered = [] {
  ClassBuilder<UIImage>::category().classMethod(
      "vorUIImageNamed:withBundleHint:", [](Ref<NSString> name, Ref<NSBundle> bundle) {
        return name ? vorUIImageNamedWithBundleHint(name->utf8(), bundle) : Ref<UIImage>();
      });
  return true;
}();
}  // namespace
