#pragma once
// +[UIImage imageNamed:]: an image of the main bundle by file name ("button_bg.png", or without
// the extension for a PNG), loaded once and shared until the next memory warning.

#include <string_view>

#include "platform/graphics/UIImage.h"

// Nil when the bundle has no such image.
Ref<UIImage> imageNamed(std::string_view name);
// Forgets the loaded images (the application does this on a memory warning).
void imageNamedCachePurge();
