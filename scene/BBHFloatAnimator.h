#pragma once
// Drives a float property of its parent, read and written by key ("alpha" directly). It waits
// until its start time; a start or target given relative to the parent's value is resolved at
// the first update that can read that value.

#include "scene/BBHAnimator.h"
#include "scene/BBHCurveGenerator.h"

class BBHFloatAnimator : public BBHAnimator {
  BOPBOP_CLASS(BBHFloatAnimator, BBHAnimator)

  // The animator keys and "startValue" (absent: relative), "targetValue", "deltaValue" (a
  // relative target that wins over "targetValue"); the same settings shape the curve.
  BBHFloatAnimator(const id& gameController, const Ref<NSDictionary>& settings);

  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  float startValue() const noexcept { return startValue_; }
  float targetValue() const noexcept { return targetValue_; }
  const Ref<BBHCurveGenerator>& curveGenerator() const noexcept { return curveGenerator_; }

 private:
  bool resolveRelativeValues(BBHGameEntity& parent);
  bool makeCurveGenerator();

  float startValue_ = 0;
  float targetValue_ = 0;
  Ref<BBHCurveGenerator> curveGenerator_;
};
