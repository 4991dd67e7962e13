#pragma once
// Textures made from views: the scene's view snapshot, drawn with CGImageFromView (the view's
// layer rendered at its bounds' size). The application installs it at start.

#include "scene/BBHViewSnapshot.h"

class KNViewSnapshot : public BBHViewSnapshot {
 public:
  Ref<CGImage> imageFromView(const id& view) override;
  // The one shared snapshot maker, installed into the scene.
  static void install();
};
