#pragma once
// The opponent of a challenge: replays a friend's recorded game, driven by the game clock.

#include "gameplay/BBHGamePlayer.h"

class BBHAutomatedGamePlayer : public BBHGamePlayer {
  BOPBOP_CLASS(BBHAutomatedGamePlayer, BBHGamePlayer)

  // initWithGame:recording: with the unarchived recording.
  BBHAutomatedGamePlayer(const id& gameController, const id& recording)
      : BBHGamePlayer(gameController), recording_(recording) {}

  const id& recording() const noexcept { return recording_; }
  // Plays what the recording did up to the song time.
  virtual void tick(double gameTime);

 private:
  id recording_;
};
