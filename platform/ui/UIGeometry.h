#pragma once
// Geometry the views need beyond the drawing layer's.

#include <algorithm>

#include "platform/graphics/CGGeometry.h"

// The smallest rectangle holding the transformed rectangle.
inline CGRect CGRectApplyAffineTransform(const CGRect& rect, const CGAffineTransform& map) {
  const CGPoint corners[] = {map.apply({rect.minX(), rect.minY()}), map.apply({rect.maxX(), rect.minY()}),
                             map.apply({rect.minX(), rect.maxY()}), map.apply({rect.maxX(), rect.maxY()})};
  CGFloat minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const CGPoint& corner : corners) {
    minX = std::min(minX, corner.x), maxX = std::max(maxX, corner.x);
    minY = std::min(minY, corner.y), maxY = std::max(maxY, corner.y);
  }
  return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}
