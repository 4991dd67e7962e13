#pragma once
// The look shared by navigation bars and toolbars.

#include <cstdint>

#include "platform/graphics/CGContext.h"

enum UIBarStyle : int32_t {
  UIBarStyleDefault = 0,
  UIBarStyleBlack = 1,
  UIBarStyleBlackTranslucent = 2,  // the black bar at half opacity, over the content
};

inline constexpr CGFloat kBarHeight = 44;

// Fills the bar's rectangle in its style: a light-to-dark band and a dark bottom line.
void drawBarBackground(CGContext& context, const CGRect& rect, UIBarStyle style);
