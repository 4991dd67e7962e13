#pragma once
// A view as an image: its layer rendered into a bitmap of its bounds' size (textures of views
// are made from this).

#include "platform/graphics/CGImage.h"

class UIView;

// Nil for a view without area.
Ref<CGImage> CGImageFromView(UIView* view);
