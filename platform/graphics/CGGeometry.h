#pragma once
// Points, sizes, rectangles and affine transforms of the drawing layer, in single precision as
// the platform's 32-bit CGFloat.
//
// A transform (a, b, c, d, tx, ty) maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).

#include <cmath>

using CGFloat = float;

struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
  friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
  friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;

  CGFloat minX() const { return origin.x; }
  CGFloat minY() const { return origin.y; }
  CGFloat maxX() const { return origin.x + size.width; }
  CGFloat maxY() const { return origin.y + size.height; }
  CGFloat midX() const { return origin.x + size.width * 0.5f; }
  CGFloat midY() const { return origin.y + size.height * 0.5f; }
  CGFloat width() const { return size.width; }
  CGFloat height() const { return size.height; }
  friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return {{x, y}, {width, height}};
}
// The right and bottom edges lie outside, so rectangles that share an edge share no point.
inline bool CGRectContainsPoint(const CGRect& rect, CGPoint point) {
  return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

struct CGAffineTransform {
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static CGAffineTransform identity() { return {}; }
  static CGAffineTransform translation(CGFloat x, CGFloat y) { return {1, 0, 0, 1, x, y}; }
  static CGAffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
  static CGAffineTransform rotation(CGFloat radians) {
    CGFloat cosine = std::cos(radians), sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
  }

  // This transform followed by `then`.
  CGAffineTransform concat(const CGAffineTransform& then) const {
    return {a * then.a + b * then.c,           a * then.b + b * then.d,
            c * then.a + d * then.c,           c * then.b + d * then.d,
            tx * then.a + ty * then.c + then.tx, tx * then.b + ty * then.d + then.ty};
  }
  // The identity when the transform cannot be inverted.
  CGAffineTransform inverted() const {
    CGFloat det = a * d - b * c;
    if (det == 0) return {};
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  CGPoint apply(CGPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  CGSize applyToSize(CGSize s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
  bool isIdentity() const { return *this == CGAffineTransform{}; }
  friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};
