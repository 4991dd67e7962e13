// Textures of views (the song's information box as a sprite) are the views' snapshots: the scene
// has no views of its own, so gameplay gives it the snapshot maker when it loads.

#include "platform/ui/CGImageFromView.h"
#include "platform/ui/UIView.h"
#include "scene/BBHViewSnapshot.h"

namespace {

class UIViewSnapshot final : public BBHViewSnapshot {
 public:
  Ref<CGImage> imageFromView(const id& view) override {
    auto* shown = dynamic_cast<UIView*>(view.get());
    return shown ? CGImageFromView(shown) : nullptr;
  }
};

const bool kInstallsViewSnapshot = [] {
  static UIViewSnapshot snapshot;
  BBHViewSnapshot::setShared(&snapshot);
  return true;
}();

}  // namespace
