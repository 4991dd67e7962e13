#pragma once
// The easing curves behind animators and lane curves: a proportion 0..1 mapped along a curve
// with begin 0, change 1 and duration 1. Each curve keeps the precision it is known by: sums,
// products and its own constants in single precision, powers, roots and trigonometry (with pi
// and the periods) in double, the result in single.

#include <cstdint>
#include <string_view>

namespace easing {
// The type numbers of the named curves; any other number is linear.
enum Type : int32_t {
  kLinear = 0,
  kInQuad, kOutQuad, kInOutQuad,
  kInCubic, kOutCubic, kInOutCubic,
  kInExpo, kOutExpo, kInOutExpo,
  kInCirc, kOutCirc, kInOutCirc,
  kInSin, kOutSin, kInOutSin,
  kInBounce, kOutBounce, kInOutBounce,
  kInBack, kOutBack, kInOutBack,
  kInElastic, kOutElastic, kInOutElastic,
  kTan,
};

// The type of a curve name, compared exactly (letter case included); 0 for any other text.
int32_t typeFromName(std::string_view name);
}  // namespace easing

float interpolate(float t, int32_t type);
// (1 − k)·a + k·b with k = interpolate(t, type).
float interpolateBetween_float(float a, float b, float t, int32_t type);
