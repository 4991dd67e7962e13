/*
 * Creates a score event, writes it to and reads it from an archive through one shared pair of
 * keys, and registers it for use by selector.
 */
#include "gameplay/BBHScoreEvent.h"

#include <cmath>

#include "platform/foundation/NSCoder.h"
#include "platform/runtime/ClassBuilder.h"

namespace {
// Both coder methods use these constants, so the written and the read key cannot drift apart.
constexpr const char* kScoreKey = "score";
constexpr const char* kGameTimeKey = "gameTime";
}  // namespace

Ref<BBHScoreEvent> BBHScoreEvent::scoreEventWithScoreGameTime(int32_t score, double gameTime) {
  return makeRef<BBHScoreEvent>(score, gameTime);
}

void BBHScoreEvent::encodeWithCoder(NSCoder* coder) const {
  coder->encodeInt32ForKey(score_, kScoreKey);
  coder->encodeDoubleForKey(gameTime_, kGameTimeKey);
}

bool BBHScoreEvent::initWithCoder(NSCoder* coder) {
  score_ = coder->decodeInt32ForKey(kScoreKey);
  gameTime_ = coder->decodeDoubleForKey(kGameTimeKey);
  // The fields are already assigned here, so a refused object still holds the bad time.
  return std::isfinite(gameTime_);
}

BOPBOP_REGISTER(BBHScoreEvent) {
  using E = BBHScoreEvent;
  cls.classMethod<&E::scoreEventWithScoreGameTime>("scoreEventWithScore:gameTime:");
  cls.property<&E::score, &E::setScore>("score");
  cls.property<&E::gameTime, &E::setGameTime>("gameTime");
}
