#pragma once
// The opponent of a challenge: replays a friend's recorded game, driven by the game clock, and
// answers for the friend's results.

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameplayRecording.h"

class BBHAutomatedGamePlayer : public BBHGamePlayer {
  BOPBOP_CLASS(BBHAutomatedGamePlayer, BBHGamePlayer)

  // initWithGame: (an empty recording) and initWithGame:recording:.
  explicit BBHAutomatedGamePlayer(const id& gameController) : BBHAutomatedGamePlayer(gameController, nullptr) {}
  BBHAutomatedGamePlayer(const id& gameController, Ref<BBHGameplayRecording> recording);

  const Ref<BBHGameplayRecording>& recording() const noexcept { return recording_; }
  void setRecording(Ref<BBHGameplayRecording> recording);
  NSUInteger currentGameEventIndex() const noexcept { return currentGameEventIndex_; }

  // Applies, skips or waits for the next recorded event: at most one a frame.
  virtual void tick(double gameTime);

  // The friend's results stand in for the replay's own counts.
  int32_t bestStreak() const override { return recording_->bestStreak(); }
  float hitPercentage() const override { return recording_->hitPercentage(); }
  int32_t finalScore() const { return recording_->finalScore(); }
  // The whole recording's score, also when the local game ended early; meter and recorder are not told.
  void propogateFinalScore() { storeScore(finalScore()); }

 private:
  Ref<BBHGameplayRecording> recording_;
  NSUInteger currentGameEventIndex_ = 0;
};
