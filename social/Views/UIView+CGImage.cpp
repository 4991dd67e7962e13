/*
 * Answers the scene's request for a view's texture; an object that is not a UIView gives a null
 * image.
 */
#include "social/Views/UIView+CGImage.h"

#include "platform/ui/CGImageFromView.h"
#include "platform/ui/UIView.h"

Ref<CGImage> KNViewSnapshot::imageFromView(const id& view) {
  auto* shown = dynamic_cast<UIView*>(view.get());
  return shown ? CGImageFromView(shown) : nullptr;
}

void KNViewSnapshot::install() {
  static KNViewSnapshot snapshot;
  BBHViewSnapshot::setShared(&snapshot);
}
