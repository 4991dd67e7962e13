/*
 * Computes the in-between values of an animation. easedProgress() bends linear progress along a
 * timing curve, and interpolate() mixes two values of the same kind by a fraction, component by
 * component. Neither keeps any state.
 */
#include "platform/ui/AnimatedValue.h"

#include <algorithm>

namespace {

// Cubic Bézier timing through (0, 0), (x1, y1), (x2, y2), (1, 1).
float bezierTiming(float x1, float y1, float x2, float y2, float x) {
  // One coordinate of the curve at parameter t. The start point is 0 and adds nothing; the end
  // point is 1 and adds t * t * t.
  auto at = [](float p1, float p2, float t) {
    const float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  // x is time, not the curve parameter, so t is searched for first and y is then read at that t.
  // For ease-in, x = 0.6575 leads to t = 0.5 and y = 0.5.
  float low = 0, high = 1, t = x;
  for (int step = 0; step < 30; ++step) {  // bisection: monotonic in x, always converges
    t = (low + high) * 0.5f;
    if (at(x1, x2, t) < x) low = t; else high = t;
  }
  return at(y1, y2, t);
}

// Does not clamp f: outside 0 to 1 it extrapolates.
float mix(float a, float b, float f) { return a + (b - a) * f; }

}  // namespace

float easedProgress(UIViewAnimationCurve curve, float progress) {
  const float p = std::clamp(progress, 0.0f, 1.0f);
  switch (curve) {
    case UIViewAnimationCurveEaseIn: return bezierTiming(0.42f, 0, 1, 1, p);
    case UIViewAnimationCurveEaseOut: return bezierTiming(0, 0, 0.58f, 1, p);
    case UIViewAnimationCurveLinear: return p;
    case UIViewAnimationCurveEaseInOut:
    default: return bezierTiming(0.42f, 0, 0.58f, 1, p);
  }
}

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, float f) {
  // Different kinds cannot be mixed, so the target applies at once. Past this check std::get on
  // "to" cannot throw.
  if (from.index() != to.index()) return to;
  if (const auto* a = std::get_if<float>(&from)) return mix(*a, std::get<float>(to), f);
  if (const auto* a = std::get_if<CGPoint>(&from)) {
    const auto& b = std::get<CGPoint>(to);
    return CGPoint{mix(a->x, b.x, f), mix(a->y, b.y, f)};
  }
  if (const auto* a = std::get_if<CGRect>(&from)) {
    const auto& b = std::get<CGRect>(to);
    return CGRectMake(mix(a->origin.x, b.origin.x, f), mix(a->origin.y, b.origin.y, f),
                      mix(a->size.width, b.size.width, f), mix(a->size.height, b.size.height, f));
  }
  if (const auto* a = std::get_if<CGAffineTransform>(&from)) {
    const auto& b = std::get<CGAffineTransform>(to);
    // Mixes matrix entries, not angles: halfway from the identity to a half turn, a and d are both
    // 0.
    return CGAffineTransform{mix(a->a, b.a, f), mix(a->b, b.b, f),   mix(a->c, b.c, f),
                             mix(a->d, b.d, f), mix(a->tx, b.tx, f), mix(a->ty, b.ty, f)};
  }
  if (const auto* a = std::get_if<CGColor>(&from)) {
    const auto& b = std::get<CGColor>(to);
    return CGColor{mix(a->red, b.red, f), mix(a->green, b.green, f), mix(a->blue, b.blue, f),
                   mix(a->alpha, b.alpha, f)};
  }
  // Other kinds do not blend: "from" holds until f reaches 1, then "to" takes over.
  return f >= 1 ? to : from;
}
