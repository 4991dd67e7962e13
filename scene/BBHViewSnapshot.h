#pragma once
// How a view becomes an image for a texture. The views live above the scene, so the code that
// owns them installs the snapshot maker; until then a view gives no image.

#include "platform/graphics/CGImage.h"
#include "platform/runtime/NSObject.h"

class BBHViewSnapshot {
 public:
  virtual ~BBHViewSnapshot() = default;
  virtual Ref<CGImage> imageFromView(const id& view) = 0;

  // Not owned; nil removes it.
  static BBHViewSnapshot* shared() noexcept { return sharedSlot(); }
  static void setShared(BBHViewSnapshot* snapshot) noexcept { sharedSlot() = snapshot; }

 private:
  static BBHViewSnapshot*& sharedSlot() noexcept {
    static BBHViewSnapshot* snapshot = nullptr;
    return snapshot;
  }
};
