#pragma once
// For game tests: a streak or challenge meter that notes the portions and the scores (by player)
// it is told. The real meters are reached by selector as well, so this double answers the same.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHGameEntity.h"

class MeterDouble : public BBHGameEntity {
  BOPBOP_CLASS(MeterDouble, BBHGameEntity)

  void setPortionSize(float portion) { portions.push_back(portion); }
  void updateScoreForPlayer(int32_t score, int32_t player) { scores.emplace_back(score, player); }

  std::vector<float> portions;
  std::vector<std::pair<int32_t, int32_t>> scores;  // score, player
};

inline Class* MeterDouble::staticClass() {
  static Class* const defined = ClassBuilder<MeterDouble>::define();
  return defined;
}
inline void MeterDouble::registerMembers(ClassBuilder<MeterDouble>& cls) {
  cls.method<&MeterDouble::setPortionSize>("setPortionSize:");
  cls.method<&MeterDouble::updateScoreForPlayer>("updateScore:forPlayer:");
}
