/*
 * Each update turns the time into one proportion, evaluates three curves at it and writes the
 * resulting vector to the parent. Work that needs the parent waits for the first update: relative
 * vectors are resolved against the parent's current value, then the curves are made, then the
 * output field is chosen. That order matters, because the curves copy the start and target values
 * when they are made.
 */
#include "scene/BBHVec3Animator.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSValue.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

bool isNamed(const Ref<NSString>& property, std::string_view name) { return property && property->utf8() == name; }

float component(vec3_s v, size_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

BBHVec3Animator::BBHVec3Animator(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHAnimator(gameController, settings) {
  const id start = settings ? settings->objectForKey("startVector") : nullptr;
  if (start) {
    startVector_ = vec3_from_array(start);
  } else {
    // startVector_ stays at zero, so adding the parent's current vector later makes exactly that
    // vector the start.
    relativeStart_ = true;
  }
  if (settings) {
    if (id target = settings->objectForKey("targetVector")) targetVector_ = vec3_from_array(target);
    if (id delta = settings->objectForKey("deltaVector")) {
      targetVector_ = vec3_from_array(delta);
      relativeTarget_ = true;
    }
  }
}

bool BBHVec3Animator::resolveRelativeValues(BBHGameEntity& parent) {
  if (!relativeStart_ && !relativeTarget_) return true;
  vec3_s current{};
  // The bound fields are read where they are written; "rot" is no key of the entity.
  if (isNamed(animatedProperty(), "pos")) {
    current = parent.pos();
  } else if (isNamed(animatedProperty(), "rot")) {
    current = parent.rotation();
  } else if (isNamed(animatedProperty(), "scale")) {
    current = parent.scale();
  } else {
    const auto value = castRef<NSValue>(parent.valueForKey(animatedProperty() ? animatedProperty()->utf8() : ""));
    // The relative flags stay set, so this update writes nothing and the next one tries again.
    if (!value || !value->getValue(&current)) return false;
  }
  if (relativeStart_) startVector_ = add_vec3(startVector_, current);
  // The delta counts from the parent's current value, not from the start vector: with x at 10 and
  // a delta of 5 the target is 15, even if the start is 0.
  if (relativeTarget_) targetVector_ = add_vec3(targetVector_, current);
  // Without this the current value would be added again on every update.
  relativeStart_ = relativeTarget_ = false;
  return true;
}

bool BBHVec3Animator::makeCurveGenerators() {
  // The generators are stored only once all three exist, so the first one stands for the whole
  // set.
  if (curveGenerators_[0]) return true;
  static constexpr const char* kAxisKeys[] = {"xCurve", "yCurve", "zCurve"};
  std::array<Ref<BBHCurveGenerator>, 3> made;
  for (size_t axis = 0; axis < 3; ++axis) {
    const auto settings = storedSettings_ ? castRef<NSDictionary>(storedSettings_->objectForKey(kAxisKeys[axis])) : nullptr;
    made[axis] = curveFromSettings(settings);
    if (!made[axis]) return false;
  }
  for (size_t axis = 0; axis < 3; ++axis) {
    made[axis]->setStartValue(component(startVector_, axis));
    made[axis]->setTargetValue(component(targetVector_, axis));
    // An axis whose curve reports type 0 takes the animator's own type.
    if (made[axis]->curveType() == 0) made[axis]->setCurveType(curveType());
  }
  curveGenerators_ = std::move(made);
  return true;
}

void BBHVec3Animator::bindField() {
  if (triedToGetPropertyPointer_) return;
  const auto noOptimization = storedSettings_ ? castRef<NSNumber>(storedSettings_->objectForKey("noOptimization")) : nullptr;
  if (noOptimization && noOptimization->boolValue()) return;
  if (isNamed(animatedProperty(), "pos")) {
    outputField_ = Field::Position;
  } else if (isNamed(animatedProperty(), "rot")) {
    outputField_ = Field::Rotation;
  } else if (isNamed(animatedProperty(), "scale")) {
    outputField_ = Field::Scale;
  }
  // Also set when no name matched: outputField_ then stays None and values go through the
  // property's key.
  triedToGetPropertyPointer_ = true;
}

void BBHVec3Animator::write(BBHGameEntity& parent, vec3_s value) {
  switch (outputField_) {
    case Field::Position: parent.setPos(value); break;
    case Field::Rotation: parent.setRotation(value); break;
    case Field::Scale: parent.setScale(value); break;
    case Field::None:
      if (animatedProperty()) parent.setValueForKey(NSValue::valueWithValue(value), animatedProperty()->utf8());
      break;
  }
}

void BBHVec3Animator::updateWithTimeDeltaTime(double time, double deltaTime) {
  const Ref<BBHGameEntity> parent = this->parent();
  if (!parent) return;
  // Leaving here keeps storedSettings_, which the next attempt needs to make the curves.
  if (!resolveRelativeValues(*parent) || !makeCurveGenerators()) return;
  bindField();
  // The settings go after the first update, so a "noOptimization" binding waits for the second.
  storedSettings_ = nullptr;
  const float proportion = proportionForTime(time);
  write(*parent, {curveGenerators_[0]->valueAtPosition(proportion), curveGenerators_[1]->valueAtPosition(proportion),
                  curveGenerators_[2]->valueAtPosition(proportion)});
  BBHAnimator::updateWithTimeDeltaTime(time, deltaTime);
}

BOPBOP_REGISTER(BBHVec3Animator) {
  using A = BBHVec3Animator;
  cls.scriptable();
  cls.property<&A::startVector>("startVector");
  cls.property<&A::targetVector>("targetVector");
}
