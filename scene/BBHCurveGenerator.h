#pragma once
// Maps a proportion 0..1 to a value: along a named easing curve from a start to a target value,
// or along a custom path of (time, value) points (curve type −1), whose values are absolute.

#include <cstdint>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"
#include "scene/gr_types.h"

class BBHCurveGenerator : public NSObject {
  BOPBOP_CLASS(BBHCurveGenerator, NSObject)

  static constexpr int32_t kCustomPath = -1;

  BBHCurveGenerator() = default;
  // initWithCurveType:startValue:targetValue:
  BBHCurveGenerator(int32_t curveType, float startValue, float targetValue);
  // initWithSettings: "curveType", "startValue", "targetValue", "pathPoints", "pathPointsFast".
  // Throws BBHThemingFailException for a path point that is not a (time, value) pair.
  explicit BBHCurveGenerator(const Ref<NSDictionary>& settings);

  // 0 for any text that is not exactly a curve's name.
  static int32_t easeTypeFromString(const Ref<NSString>& name);
  // Orders two [time, value] lists by time; anything else compares equal.
  static NSComparisonResult pathSortFunction(const id& a, const id& b);

  float valueAtPosition(float proportion) const;

  int32_t curveType() const noexcept { return curveType_; }
  void setCurveType(int32_t type) noexcept { curveType_ = type; }
  float startValue() const noexcept { return startValue_; }
  void setStartValue(float value) noexcept { startValue_ = value; }
  float targetValue() const noexcept { return targetValue_; }
  void setTargetValue(float value) noexcept { targetValue_ = value; }
  const std::vector<vec2_s>& customPathPoints() const noexcept { return customPathPoints_; }

 private:
  void readPathPoints(const id& points);
  void readPathPointsFast(const Ref<NSString>& text);
  float valueAlongPath(float proportion) const;

  int32_t curveType_ = 0;
  float startValue_ = 0;
  float targetValue_ = 0;
  std::vector<vec2_s> customPathPoints_;
};
