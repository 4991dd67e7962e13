#pragma once
// What a layer animates, the timing curves, and how a value is found between two ends.

#include <variant>

#include "platform/foundation/Clock.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"

enum UIViewAnimationCurve : int32_t {
  UIViewAnimationCurveEaseInOut = 0,
  UIViewAnimationCurveEaseIn = 1,
  UIViewAnimationCurveEaseOut = 2,
  UIViewAnimationCurveLinear = 3,
};

using AnimatedValue = std::variant<float, CGPoint, CGRect, CGAffineTransform, CGColor, Ref<CGImage>>;

// The eased progress for a linear progress 0..1.
float easedProgress(UIViewAnimationCurve curve, float progress);

// The value a fraction of the way from `from` to `to`; images do not blend (the compositor
// cross-fades them), so they switch at the end.
AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, float fraction);

// The run loop's clock: animations are timed on it.
inline NSTimeInterval animationNow() { return Clock::shared()->monotonic(); }
