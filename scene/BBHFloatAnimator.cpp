/*
 * Animates one numeric property of a parent entity along a curve. The constructor only notes which
 * values are relative; the first update at or after the start time adds the parent's current value
 * to them, then builds the curve generator from the results. That order matters, because the
 * generator receives the start and target once.
 */
#include "scene/BBHFloatAnimator.h"

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"

BBHFloatAnimator::BBHFloatAnimator(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHAnimator(gameController, settings) {
  auto number = [&](std::string_view key) {
    return settings ? castRef<NSNumber>(settings->objectForKey(key)) : nullptr;
  };
  if (auto value = number("startValue")) {
    startValue_ = value->floatValue();
  } else {
    // Without a start value the animation begins from the property's value at its first active
    // update, not at construction.
    relativeStart_ = true;
  }
  if (auto value = number("targetValue")) targetValue_ = value->floatValue();
  // Read after targetValue, so a delta wins when both are given.
  if (auto value = number("deltaValue")) {
    targetValue_ = value->floatValue();
    relativeTarget_ = true;
  }
}

bool BBHFloatAnimator::resolveRelativeValues(BBHGameEntity& parent) {
  if (!relativeStart_ && !relativeTarget_) return true;
  const auto current = castRef<NSNumber>(parent.valueForKey(animatedProperty() ? animatedProperty()->utf8() : ""));
  // The flags stay set, so the next update tries again.
  if (!current) return false;
  if (relativeStart_) startValue_ += current->floatValue();
  if (relativeTarget_) targetValue_ += current->floatValue();
  // Cleared so the current value is added only once: a delta of 3 on a property at 5 gives target
  // 8 and stays there.
  relativeStart_ = relativeTarget_ = false;
  return true;
}

bool BBHFloatAnimator::makeCurveGenerator() {
  if (curveGenerator_) return true;
  curveGenerator_ = curveFromSettings(storedSettings_);
  if (!curveGenerator_) return false;
  curveGenerator_->setStartValue(startValue_);
  curveGenerator_->setTargetValue(targetValue_);
  // A custom path keeps its type, or its points would be ignored in favour of an easing curve.
  if (curveGenerator_->curveType() != BBHCurveGenerator::kCustomPath) curveGenerator_->setCurveType(curveType());
  storedSettings_ = nullptr;
  return true;
}

void BBHFloatAnimator::updateWithTimeDeltaTime(double time, double deltaTime) {
  const Ref<BBHGameEntity> parent = this->parent();
  if (!parent || startTime() > time) return;
  if (!resolveRelativeValues(*parent) || !makeCurveGenerator()) return;
  const float proportion = proportionForTime(time);
  const float value = curveGenerator_->valueAtPosition(proportion);
  if (animatedProperty() && animatedProperty()->utf8() == "alpha") {
    parent->setAlpha(value);
    // A finished fade hides the parent at 0 and shows it above 0; a looping one leaves visibility
    // alone.
    if (!looping() && proportion >= 1.0f) parent->setVisible(value > 0.0f);
  } else if (animatedProperty()) {
    parent->setValueForKey(NSNumber::numberWithFloat(value), animatedProperty()->utf8());
  }
  BBHAnimator::updateWithTimeDeltaTime(time, deltaTime);
}

BOPBOP_REGISTER(BBHFloatAnimator) {
  using A = BBHFloatAnimator;
  cls.scriptable();
  cls.property<&A::startValue>("startValue");
  cls.property<&A::targetValue>("targetValue");
  cls.property<&A::curveGenerator>("curveGenerator");
}
