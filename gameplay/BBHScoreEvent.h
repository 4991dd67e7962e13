#pragma once
// One change of a recorded player's score: the score reached and the song time it was reached at.
// The class name and keys are part of the challenge recording's archive, read by other players.

#include <cstdint>

#include "platform/foundation/NSCoding.h"
#include "platform/runtime/NSObject.h"

class BBHScoreEvent : public NSObject, public NSCoding {
  BOPBOP_CLASS(BBHScoreEvent, NSObject)

  BBHScoreEvent() = default;
  BBHScoreEvent(int32_t score, double gameTime) : score_(score), gameTime_(gameTime) {}
  static Ref<BBHScoreEvent> scoreEventWithScoreGameTime(int32_t score, double gameTime);

  int32_t score() const noexcept { return score_; }
  void setScore(int32_t score) noexcept { score_ = score; }
  double gameTime() const noexcept { return gameTime_; }
  void setGameTime(double gameTime) noexcept { gameTime_ = gameTime; }

  void encodeWithCoder(NSCoder* coder) const override;
  // Refuses a time that is not finite: a replay could never reach it.
  bool initWithCoder(NSCoder* coder) override;

 private:
  int32_t score_ = 0;
  double gameTime_ = 0;
};
