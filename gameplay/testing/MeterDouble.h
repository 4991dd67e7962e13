#pragma once
// For game tests: a challenge meter that notes the scores it is told, by player. The real meter
// is reached by selector as well, so this double answers the same one.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHGameEntity.h"

class MeterDouble : public BBHGameEntity {
  BOPBOP_CLASS(MeterDouble, BBHGameEntity)

  void updateScoreForPlayer(int32_t score, int32_t player) { updates.emplace_back(score, player); }

  std::vector<std::pair<int32_t, int32_t>> updates;  // score, player
};

inline Class* MeterDouble::staticClass() {
  static Class* const defined = ClassBuilder<MeterDouble>::define();
  return defined;
}
inline void MeterDouble::registerMembers(ClassBuilder<MeterDouble>& cls) {
  cls.method<&MeterDouble::updateScoreForPlayer>("updateScore:forPlayer:");
}
