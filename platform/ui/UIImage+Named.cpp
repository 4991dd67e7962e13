/*
 * Splits a name at its last dot into resource and type, loads the file and keeps the image under
 * the name exactly as asked for.
 */
#include "platform/ui/UIImage+Named.h"

#include <string>
#include <unordered_map>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"

namespace {
std::unordered_map<std::string, Ref<UIImage>>& cache() {
  static std::unordered_map<std::string, Ref<UIImage>> images;  // main thread only
  return images;
}
}  // namespace

Ref<UIImage> imageNamed(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string key(name);
  if (const auto found = cache().find(key); found != cache().end()) return found->second;
  const size_t dot = name.rfind('.');
  // A leading dot starts no extension. "a.b.png" splits into "a.b" and "png".
  const bool hasType = dot != std::string_view::npos && dot > 0;
  const Ref<NSString> path = NSBundle::mainBundle()->pathForResourceOfType(hasType ? name.substr(0, dot) : name,
                                                                           hasType ? name.substr(dot + 1) : "png");
  Ref<UIImage> image = path ? UIImage::imageWithContentsOfFile(path->utf8()) : nullptr;
  // A miss is not stored, so the next call looks again. "button_bg" and "button_bg.png" get
  // separate entries.
  if (image) cache().emplace(key, image);
  return image;
}

void imageNamedCachePurge() { cache().clear(); }
