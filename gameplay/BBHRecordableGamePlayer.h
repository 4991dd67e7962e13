#pragma once
// The local player whose every score change is recorded with its song time, so that a friend can
// be challenged with the game afterwards.

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameplayRecording.h"

class BBHRecordableGamePlayer : public BBHGamePlayer {
  BOPBOP_CLASS(BBHRecordableGamePlayer, BBHGamePlayer)

  // initWithGame: with the game controller.
  explicit BBHRecordableGamePlayer(const id& gameController);

  // Records the score at the game's current time, then sets it; unchanged scores are recorded too.
  void setScore(int32_t score) override;

  const Ref<BBHGameplayRecording>& recording() const noexcept { return recording_; }
  void setRecording(Ref<BBHGameplayRecording> recording);
  // The recording with the player's best streak and hit fraction, ready to be sent.
  Ref<BBHGameplayRecording> finishRecording();

 private:
  Ref<BBHGameplayRecording> recording_ = BBHGameplayRecording::recording();
};
