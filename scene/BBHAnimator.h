#pragma once
// A child entity that drives one property of its parent from a start to a target value between
// two song times, once or in a loop. The float and vec3 animators compute and write the value;
// this base holds the timing: when it starts, the proportion of its run, and what happens after
// its target time (removal, or the next cycle).

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHCurveGenerator.h"
#include "scene/BBHGameEntity.h"

class BBHAnimator : public BBHGameEntity {
  BOPBOP_CLASS(BBHAnimator, BBHGameEntity)

  // initWithGame:settings: the entity keys, then "startTime", "delay", "targetTime", "duration",
  // "animatedProperty", "loop", "loopDelay", "curveType", in that order. Without a start time
  // the animator starts at the game's previous frame and runs for one second.
  BBHAnimator(const id& gameController, const Ref<NSDictionary>& settings);

  // 0..1 along the run; 1 when it has no length.
  float proportionForTime(double time) const;
  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  double startTime() const noexcept { return startTime_; }
  void setStartTime(double time) noexcept { startTime_ = time; }
  double targetTime() const noexcept { return targetTime_; }
  void setTargetTime(double time) noexcept { targetTime_ = time; }
  bool looping() const noexcept { return looping_; }
  void setLooping(bool looping) noexcept { looping_ = looping; }
  int32_t curveType() const noexcept { return curveType_; }
  void setCurveType(int32_t type) noexcept { curveType_ = type; }
  const Ref<NSString>& animatedProperty() const noexcept { return animatedProperty_; }
  void setAnimatedProperty(const Ref<NSString>& property);
  float loopDelay() const noexcept { return loopDelay_; }

 protected:
  // A curve from theme settings; nil, logged, with the animator leaving its parent, when the
  // settings are malformed.
  Ref<BBHCurveGenerator> curveFromSettings(const Ref<NSDictionary>& settings);

  bool relativeStart_ = false;
  bool relativeTarget_ = false;
  // Kept until the first update has made the curve generators.
  Ref<NSDictionary> storedSettings_;

 private:
  double targetTime_ = 0;
  double startTime_ = 0;
  bool looping_ = false;
  Ref<NSString> animatedProperty_;
  int32_t curveType_ = 0;
  float loopDelay_ = 0;
};
