/*
 * Adds a score event to the recording on each score change, then lets the base class apply the
 * score. The recording is never null, which the other methods rely on.
 */
#include "gameplay/BBHRecordableGamePlayer.h"

#include "gameplay/BBHGame.h"
#include "platform/runtime/ClassBuilder.h"

BBHRecordableGamePlayer::BBHRecordableGamePlayer(const id& gameController) : BBHGamePlayer(gameController) {}

void BBHRecordableGamePlayer::setScore(int32_t score) {
  const Ref<BBHGame> theGame = game();
  // Outside a game the event gets time 0.
  recording_->scoreEvents()->addObject(BBHScoreEvent::scoreEventWithScoreGameTime(score, theGame ? theGame->gameTime() : 0));
  BBHGamePlayer::setScore(score);
}

void BBHRecordableGamePlayer::setRecording(Ref<BBHGameplayRecording> recording) {
  // Null starts a fresh recording, because setScore uses it without a check.
  recording_ = recording ? std::move(recording) : BBHGameplayRecording::recording();
}

Ref<BBHGameplayRecording> BBHRecordableGamePlayer::finishRecording() {
  recording_->setBestStreak(bestStreak());
  recording_->setHitPercentage(hitPercentage());
  // This is the live object, not a copy: later scores still go into it.
  return recording_;
}

BOPBOP_REGISTER(BBHRecordableGamePlayer) {
  using P = BBHRecordableGamePlayer;
  cls.property<&P::recording, &P::setRecording>("recording", {.storage = PropertyStorage::Retain});
  cls.method<&P::finishRecording>("finishRecording");
}
