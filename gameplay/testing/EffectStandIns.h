#pragma once
// For tests of what hits and misses show: stand-ins of the effect classes the player makes by name
// ("BBHSprite", "BBHBonus"), defined only while the real classes are not registered, so the same
// tests run against the real ones once they are; and doubles of the heads-up entities a theme
// hands a player, which record the numbers, portions and scores they are given.

#include <string>
#include <utility>
#include <vector>

#include "gameplay/testing/MeterDouble.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"

// ---- the effect classes ----

// A sprite's registration under the real class's name; kept out of the registry unless asked for.
class StandInSprite : public BBHGameEntity {
 public:
  using Superclass = BBHGameEntity;
  static constexpr const char* kClassName = "BBHSprite";
  static Class* staticClass() {
    static Class* const defined = ClassBuilder<StandInSprite>::define();
    return defined;
  }
  Class* objectClass() const override { return staticClass(); }
  static void registerMembers(ClassBuilder<StandInSprite>& cls) {
    cls.classMethod<&StandInSprite::make>("initWithGame:shader:position:");
    cls.property<&StandInSprite::shader>("shader");
  }

  explicit StandInSprite(const id& controller) : BBHGameEntity(controller) {}
  static id make(id controller, Ref<BBHShader> shader, vec3_s position) {
    auto sprite = makeRef<StandInSprite>(controller);
    sprite->shader_ = std::move(shader);
    sprite->setPos(position);
    sprite->setAlpha(1);
    return sprite;
  }
  const Ref<BBHShader>& shader() const noexcept { return shader_; }

 private:
  Ref<BBHShader> shader_;
};

class StandInBonus : public BBHGameEntity {
 public:
  using Superclass = BBHGameEntity;
  static constexpr const char* kClassName = "BBHBonus";
  static Class* staticClass() {
    static Class* const defined = ClassBuilder<StandInBonus>::define();
    return defined;
  }
  Class* objectClass() const override { return staticClass(); }
  static void registerMembers(ClassBuilder<StandInBonus>& cls) {
    cls.classMethod<&StandInBonus::make>("initWithGame:shader:");
    cls.property<&StandInBonus::bonusQuad>("bonusQuad");
    cls.property<&StandInBonus::fadeOutSpeed, &StandInBonus::setFadeOutSpeed>("fadeOutSpeed");
  }

  explicit StandInBonus(const id& controller) : BBHGameEntity(controller) {}
  static id make(id controller, Ref<BBHShader> shader) {
    auto bonus = makeRef<StandInBonus>(controller);
    bonus->quad_->setShader(shader);
    return bonus;
  }
  const Ref<BBHQuad>& bonusQuad() const noexcept { return quad_; }
  float fadeOutSpeed() const noexcept { return fadeOutSpeed_; }
  void setFadeOutSpeed(float speed) noexcept { fadeOutSpeed_ = speed; }

 private:
  Ref<BBHQuad> quad_ = BBHQuad::quadWithSizePosition({1, 1}, {160, 220, 0});
  float fadeOutSpeed_ = 1.0f;
};

// The real classes when they are registered, else the stand-ins.
inline void registerEffectClasses() {
  if (!NSClassFromString("BBHSprite")) StandInSprite::staticClass();
  if (!NSClassFromString("BBHBonus")) StandInBonus::staticClass();
}

// The shader an effect entity shows: a sprite's own, a bonus's quad's.
inline Ref<BBHShader> shaderOfEffect(NSObject* entity) {
  static const Selector kShader("shader"), kBonusQuad("bonusQuad");
  if (!entity) return nullptr;
  if (entity->respondsToSelector(kShader)) return castRef<BBHShader>(entity->valueForKey("shader"));
  const auto quad = entity->respondsToSelector(kBonusQuad) ? castRef<BBHQuad>(entity->valueForKey("bonusQuad")) : nullptr;
  return quad ? quad->shader() : nullptr;
}

// ---- doubles of the heads-up entities ----

class NumberDisplayDouble : public BBHGameEntity {
  BOPBOP_CLASS(NumberDisplayDouble, BBHGameEntity)
  void setNumber(int32_t number) { numbers.push_back(number); }
  std::vector<int32_t> numbers;
};
inline Class* NumberDisplayDouble::staticClass() {
  static Class* const defined = ClassBuilder<NumberDisplayDouble>::define();
  return defined;
}
inline void NumberDisplayDouble::registerMembers(ClassBuilder<NumberDisplayDouble>& cls) {
  cls.method<&NumberDisplayDouble::setNumber>("setNumber:");
}

