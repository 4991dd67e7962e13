#pragma once
// For tests of what hits and misses show: the effect classes the player makes by name ("BBHSprite",
// "BBHBonus") registered, and doubles of the heads-up entities a theme hands a player, which record
// the numbers, portions and scores they are given.

#include <vector>

#include "gameplay/testing/MeterDouble.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHBonus.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"
#include "scene/BBHSprite.h"

// ---- the effect classes ----

// The player makes its sprites and bonuses by class name: the real classes must be registered.
inline void registerEffectClasses() {
  BBHSprite::staticClass();
  BBHBonus::staticClass();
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

