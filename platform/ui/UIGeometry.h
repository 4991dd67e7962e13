#pragma once
// Geometry the views need beyond the drawing layer's.

#include <algorithm>

#include "platform/graphics/CGGeometry.h"
#include "platform/runtime/TypeCode.h"

// Points, sizes and rectangles cross to scripts, key-value coding and interface files by value.
BOPBOP_STRUCT(CGPoint, CGFloat, CGFloat);
BOPBOP_STRUCT(CGSize, CGFloat, CGFloat);
BOPBOP_STRUCT(CGRect, CGPoint, CGSize);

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

struct UIEdgeInsets {
  CGFloat top = 0, left = 0, bottom = 0, right = 0;
  friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

inline UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
  return {top, left, bottom, right};
}

inline CGRect UIEdgeInsetsInsetRect(const CGRect& rect, const UIEdgeInsets& insets) {
  return CGRectMake(rect.minX() + insets.left, rect.minY() + insets.top, rect.width() - insets.left - insets.right,
                    rect.height() - insets.top - insets.bottom);
}

// The rectangle moved in by dx at the left and right and dy at the top and bottom.
inline CGRect CGRectInset(const CGRect& rect, CGFloat dx, CGFloat dy) {
  return CGRectMake(rect.minX() + dx, rect.minY() + dy, rect.width() - 2 * dx, rect.height() - 2 * dy);
}
