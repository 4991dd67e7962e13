/*
 * Times an animation against the song clock. The constructor lays settings over defaults to get a
 * start and a target time, proportionForTime turns a time between them into 0 to 1, and the update
 * removes the animator or starts its next cycle once the target has passed.
 */
#include "scene/BBHAnimator.h"

#include <algorithm>

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/foundation/NSLog.h"
#include "scene/BBHThemingFailException.h"

namespace {

// The song time of the game's previous frame, asked of the controller's game by name (the game
// lives above the scene); 0 without a game.
double lastFrameTimeOfGame(const id& gameController) {
  static CallSite<id()> game("game");
  static CallSite<double()> lastFrameTime("lastFrameTime");
  const id running = gameController ? game(gameController.get()) : nullptr;
  return running ? lastFrameTime(running.get()) : 0.0;
}

}  // namespace

BBHAnimator::BBHAnimator(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(gameController, settings), storedSettings_(settings) {
  // Defaults: start at the game's last frame and run for one second.
  startTime_ = lastFrameTimeOfGame(gameController);
  targetTime_ = startTime_ + 1.0;
  animatedProperty_ = "pos"_ns;
  if (!settings) return;
  auto number = [&](std::string_view key) { return castRef<NSNumber>(settings->objectForKey(key)); };
  if (auto value = number("startTime")) startTime_ = value->doubleValue();
  // Order matters: the delay shifts whichever start is set, and a duration counts from that
  // shifted start and overrides targetTime. Start 10, delay 2 and duration 3 give 12 to 15.
  if (auto value = number("delay")) startTime_ += value->doubleValue();
  if (auto value = number("targetTime")) targetTime_ = value->doubleValue();
  if (auto value = number("duration")) targetTime_ = startTime_ + value->doubleValue();
  if (auto property = castRef<NSString>(settings->objectForKey("animatedProperty"))) setAnimatedProperty(property);
  if (auto value = number("loop")) looping_ = value->boolValue();
  if (auto value = number("loopDelay")) loopDelay_ = value->floatValue();
  curveType_ = BBHCurveGenerator::easeTypeFromString(castRef<NSString>(settings->objectForKey("curveType")));
}

void BBHAnimator::setAnimatedProperty(const Ref<NSString>& property) {
  // Copied, so later changes to a mutable string passed in don't reach the animator.
  animatedProperty_ = property ? castRef<NSString>(property->copy()) : nullptr;
}

// Returns null when the settings don't make a curve; the animator has then left its parent, and
// callers must check.
Ref<BBHCurveGenerator> BBHAnimator::curveFromSettings(const Ref<NSDictionary>& settings) {
  try {
    return makeRef<BBHCurveGenerator>(settings);
  } catch (const BBHThemingFailException& failure) {
    NSLog("%s: %s", BBHThemingFailException::name(), failure.reason());
    storedSettings_ = nullptr;
    removeFromParent();
    return nullptr;
  }
}

float BBHAnimator::proportionForTime(double time) const {
  // Equal times would divide by zero; such an animation counts as finished.
  if (targetTime_ == startTime_) return 1.0f;
  const float proportion = float((time - startTime_) / (targetTime_ - startTime_));
  // From 10 to 12, time 10.5 gives 0.25; times outside give 0 or 1.
  return std::clamp(proportion, 0.0f, 1.0f);
}

void BBHAnimator::updateWithTimeDeltaTime(double time, double deltaTime) {
  if (startTime_ > time) return;
  // Runs before the end check, so the first update past the target still reaches the base class.
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
  if (time <= targetTime_) return;
  if (!looping_) {
    removeFromParent();
    return;
  }
  // One cycle per update: a late update catches up over the following ones.
  const double nextTarget = double(float(2.0 * targetTime_ - startTime_));
  // The next target is worked out above, before the start it depends on is overwritten. With 10 to
  // 12 and a loop delay of 1, the next cycle is 13 to 15.
  startTime_ = targetTime_ + loopDelay_;
  targetTime_ = nextTarget + loopDelay_;
}

BOPBOP_REGISTER(BBHAnimator) {
  using A = BBHAnimator;
  cls.scriptable();
  cls.property<&A::startTime, &A::setStartTime>("startTime");
  cls.property<&A::targetTime, &A::setTargetTime>("targetTime");
  cls.property<&A::looping, &A::setLooping>("looping");
  cls.property<&A::curveType, &A::setCurveType>("curveType");
  cls.property<&A::animatedProperty, &A::setAnimatedProperty>("animatedProperty", {.storage = PropertyStorage::Copy});
  cls.method<&A::proportionForTime>("proportionForTime:");
}
