#pragma once
// A colour of the drawing layer: red, green, blue and alpha from 0 to 1, not premultiplied.

#include "platform/graphics/CGGeometry.h"

struct CGColor {
  CGFloat red = 0;
  CGFloat green = 0;
  CGFloat blue = 0;
  CGFloat alpha = 1;

  static CGColor grey(CGFloat white, CGFloat alpha = 1) { return {white, white, white, alpha}; }
  friend bool operator==(const CGColor&, const CGColor&) = default;
};
