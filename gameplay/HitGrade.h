#pragma once
// How well a note was hit, by its timing error in seconds (compared in single precision): the
// points it earns before any multiplier and the path colour that shows it.

#include <cstdint>

enum class HitGrade { kPerfect, kGood, kOk, kBad };

constexpr HitGrade hitGradeOfMargin(float margin) {
  if (margin < 0.05f) return HitGrade::kPerfect;
  if (margin < 0.1f) return HitGrade::kGood;
  if (margin < 0.19f) return HitGrade::kOk;
  // Still a hit for the streak and the totals.
  return HitGrade::kBad;
}

constexpr int32_t pointsOfGrade(HitGrade grade) {
  switch (grade) {
    case HitGrade::kPerfect: return 150;
    case HitGrade::kGood: return 75;
    case HitGrade::kOk: return 50;
    case HitGrade::kBad: return 0;
  }
  return 0;
}

// The key of the feedback settings' "pathColors" that colours the lane's path.
constexpr const char* pathColorKeyOfGrade(HitGrade grade) {
  switch (grade) {
    case HitGrade::kPerfect: return "perfectColor";
    case HitGrade::kGood: return "goodColor";
    case HitGrade::kOk: return "okColor";
    case HitGrade::kBad: return "badColor";
  }
  return "badColor";
}
