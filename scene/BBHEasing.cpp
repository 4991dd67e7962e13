/*
 * Computes the easing curves and finds their type numbers by name. interpolate passes a proportion
 * to one switch over the types, and interpolateBetween_float uses the result as a weight between
 * two values. Nothing here clamps: the proportion is used as given, and back and elastic curves
 * return values outside 0..1 on the way. Where each operation is rounded is part of the result, so
 * a change between float and double can alter the last bits.
 */
#include "scene/BBHEasing.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kBack = 1.70158f;
constexpr float kBackPlusOne = 2.70158f;
constexpr float kBackInOut = 2.59491f;  // 1.70158 × 1.525
constexpr float kBackInOutPlusOne = 3.59491f;
// A quarter of the period, as the in-out shift is of 0.45; it places the sine at an extreme where
// the power is 1, so the wave meets its end value there.
constexpr float kElasticShift = 0.075f;
constexpr double kElasticPeriod = 0.3;
constexpr float kElasticInOutShift = 0.1125f;
// The in-out period is a single-precision 0.45 used in double arithmetic.
constexpr double kElasticInOutPeriod = double(0.45f);

// Falls and rebounds towards 1, touching it at each bound between the pieces. The mirrored and
// two-part bounces are built from this one, so a change here reaches all three.
float bounce(float x) {
  // The first two bounds are single-precision constants, the third is compared in double.
  if (x < 0.36363637f) return 7.5625f * x * x;
  if (x < 0.72727275f) {
    const float u = x - float(1.5 / 2.75);
    return 7.5625f * u * u + 0.75f;
  }
  if (double(x) < 2.5 / 2.75) {
    const float u = x - float(2.25 / 2.75);
    return 7.5625f * u * u + 0.9375f;
  }
  const float u = x - float(2.625 / 2.75);
  return 7.5625f * u * u + 0.984375f;
}

// Takes a float so that callers' exponents are rounded to single before the power is computed in
// double.
double power2(float exponent) { return std::pow(2.0, double(exponent)); }

// The in-out curves double t and switch halves at u = 1. For kInOutQuad, 0.25 gives 0.5 × 0.5 / 2
// = 0.125 and 0.75 gives 0.875, mirrored about the middle.
float curveValue(float t, int32_t type) {
  switch (type) {
    case easing::kInQuad: return t * t;
    case easing::kOutQuad: return -t * (t - 2.0f);
    case easing::kInOutQuad: {
      const float u = 2.0f * t;
      if (u < 1.0f) return u * u / 2.0f;
      return -((u - 1.0f) * (u - 3.0f) - 1.0f) / 2.0f;
    }
    case easing::kInCubic: return t * t * t;
    case easing::kOutCubic: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case easing::kInOutCubic: {
      const float u = 2.0f * t;
      if (u < 1.0f) return u * u * u / 2.0f;
      const float v = u - 2.0f;
      return (v * v * v + 2.0f) / 2.0f;
    }
    // 2^−10 is about 0.001, not 0, so the start is set by hand; the end needs no guard, as 2^0 is
    // 1. kOutExpo is the reverse.
    case easing::kInExpo: return t == 0.0f ? 0.0f : float(power2(10.0f * (t - 1.0f)));
    case easing::kOutExpo: return t == 1.0f ? 1.0f : float(1.0 - power2(-10.0f * t));
    case easing::kInOutExpo: {
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      const float u = 2.0f * t;
      if (u < 1.0f) return float(power2(10.0f * (u - 1.0f)) / 2.0);
      return float((2.0 - power2(-10.0f * (u - 1.0f))) / 2.0);
    }
    // The circle curves need t within 0..1; outside it the value under the root can turn negative
    // and the result is not a number.
    case easing::kInCirc: return float(1.0 - std::sqrt(double(1.0f - t * t)));
    case easing::kOutCirc: {
      const float u = t - 1.0f;
      return float(std::sqrt(double(1.0f - u * u)));
    }
    case easing::kInOutCirc: {
      const float u = 2.0f * t;
      if (u < 1.0f) return float(-(std::sqrt(double(1.0f - u * u)) - 1.0) / 2.0);
      const float v = u - 2.0f;
      return float((std::sqrt(double(1.0f - v * v)) + 1.0) / 2.0);
    }
    case easing::kInSin: return float(1.0 - std::cos(double(t) * kPi / 2.0));
    case easing::kOutSin: return float(std::sin(double(t) * kPi / 2.0));
    case easing::kInOutSin: return float(-(std::cos(double(t) * kPi) - 1.0) / 2.0);
    // Runs the bounce backwards and upside down: at 0.5 it gives 1 − 0.765625 = 0.234375.
    case easing::kInBounce: return 1.0f - bounce(1.0f - t);
    case easing::kOutBounce: return bounce(t);
    case easing::kInOutBounce:
      if (t < 0.5f) return (1.0f - bounce(1.0f - 2.0f * t)) / 2.0f;
      return bounce(2.0f * t - 1.0f) / 2.0f + 0.5f;
    case easing::kInBack: return t * t * (kBackPlusOne * t - kBack);
    case easing::kOutBack: {
      const float u = t - 1.0f;
      // Overshoots before settling: at 0.5, u is −0.5 and the result is 0.25 × 0.35079 + 1, about
      // 1.0877.
      return u * u * (kBackPlusOne * u + kBack) + 1.0f;
    }
    case easing::kInOutBack: {
      const float u = 2.0f * t;
      if (u < 1.0f) return u * u * (kBackInOutPlusOne * u - kBackInOut) / 2.0f;
      const float v = u - 2.0f;
      return (v * v * (kBackInOutPlusOne * v + kBackInOut) + 2.0f) / 2.0f;
    }
    case easing::kInElastic: {
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      const float u = t - 1.0f;
      return float(-power2(10.0f * u) * std::sin(double(u - kElasticShift) * (2.0 * kPi) / kElasticPeriod));
    }
    case easing::kOutElastic: {
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      return float(power2(-10.0f * t) * std::sin(double(t - kElasticShift) * (2.0 * kPi) / kElasticPeriod) + 1.0);
    }
    case easing::kInOutElastic: {
      if (t == 0.0f) return 0.0f;
      const float u = 2.0f * t;
      // Doubling a float is exact, so this holds only for t = 1.
      if (u == 2.0f) return 1.0f;
      const float v = u - 1.0f;
      const double wave = std::sin(double(v - kElasticInOutShift) * (2.0 * kPi) / kElasticInOutPeriod);
      if (u < 1.0f) return float(-power2(10.0f * v) * wave / 2.0);
      // At u = 1 the wave is −1 and both halves come to 0.5, so the curve has no jump in the
      // middle.
      return float(power2(-10.0f * v) * wave / 2.0 + 1.0);
    }
    case easing::kTan: return float((std::tan(3.2 * double(t) - 1.6) + 34.233) / 68.466);
    default: return t;
  }
}

// The index is the type number, so the order must match easing::Type.
constexpr std::array<std::string_view, 26> kNames = {
    "",
    "EaseInQuad", "EaseOutQuad", "EaseInEaseOutQuad",
    "EaseInCubic", "EaseOutCubic", "EaseInEaseOutCubic",
    "EaseInExpo", "EaseOutExpo", "EaseInEaseOutExpo",
    "EaseInCirc", "EaseOutCirc", "EaseInEaseOutCirc",
    "EaseInSin", "EaseOutSin", "EaseInEaseOutSin",
    "EaseInBounce", "EaseOutBounce", "EaseInEaseOutBounce",
    "EaseInBack", "EaseOutBack", "EaseInEaseOutBack",
    "EaseInElastic", "EaseOutElastic", "EaseInEaseOutElastic",
    "EaseTan",
};

}  // namespace

int32_t easing::typeFromName(std::string_view name) {
  // Starts at 1 because linear has no name to find; it is the answer when the search fails.
  for (size_t type = 1; type < kNames.size(); ++type) {
    if (kNames[type] == name) return int32_t(type);
  }
  return kLinear;
}

float interpolate(float t, int32_t type) { return curveValue(t, type); }

float interpolateBetween_float(float a, float b, float t, int32_t type) {
  const float k = interpolate(t, type);
  // Weighting both ends returns exactly a for k = 0 and exactly b for k = 1, which a + k × (b − a)
  // may miss through rounding.
  return (1.0f - k) * a + k * b;
}
