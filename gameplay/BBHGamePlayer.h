#pragma once
// One player of a game, a child of the game in its entity tree: its number, the part of the
// screen whose touches are its own, the notes it plays, and the score, streak, multiplier and
// bonus-note likelihood the game reads and sets between frames. Judging and scoring are the
// player's own and build on these.

#include <cstdint>

#include "platform/foundation/NSMutableArray.h"
#include "platform/graphics/CGGeometry.h"
#include "scene/BBHGameEntity.h"

class BBHGamePlayer : public BBHGameEntity {
  BOPBOP_CLASS(BBHGamePlayer, BBHGameEntity)

  // initWithGame: with the game controller.
  explicit BBHGamePlayer(const id& gameController);

  int32_t playerNumber() const noexcept { return playerNumber_; }
  void setPlayerNumber(int32_t playerNumber) noexcept { playerNumber_ = playerNumber; }
  CGRect touchRect() const noexcept { return touchRect_; }
  void setTouchRect(CGRect touchRect) noexcept { touchRect_ = touchRect; }
  const Ref<NSMutableArray>& taps() const noexcept { return taps_; }
  virtual void setTaps(const Ref<NSMutableArray>& taps);

  int32_t score() const noexcept { return score_; }
  void setScore(int32_t score) noexcept { score_ = score; }
  int32_t currentStreak() const noexcept { return currentStreak_; }
  void setCurrentStreak(int32_t streak) noexcept { currentStreak_ = streak; }
  int32_t scoreMultiplier() const noexcept { return scoreMultiplier_; }
  void setScoreMultiplier(int32_t multiplier) noexcept { scoreMultiplier_ = multiplier; }
  // The chance that a coming note becomes a bonus note; the game gives it to the trailing player.
  float bonusTapLikelihood() const noexcept { return bonusTapLikelihood_; }
  void setBonusTapLikelihood(float likelihood) noexcept { bonusTapLikelihood_ = likelihood; }

 private:
  int32_t playerNumber_ = 0;
  CGRect touchRect_{};
  Ref<NSMutableArray> taps_;
  int32_t score_ = 0;
  int32_t currentStreak_ = 0;
  int32_t scoreMultiplier_ = 1;
  float bonusTapLikelihood_ = 0;
};
