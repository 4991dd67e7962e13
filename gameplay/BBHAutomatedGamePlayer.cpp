/*
 * Replays recorded scores: each tick looks at the event under the index and waits for its time,
 * applies its score or skips it. The index only moves forward, and replacing the recording does
 * not rewind it.
 */
#include "gameplay/BBHAutomatedGamePlayer.h"

#include "platform/runtime/ClassBuilder.h"

BBHAutomatedGamePlayer::BBHAutomatedGamePlayer(const id& gameController, Ref<BBHGameplayRecording> recording)
    : BBHGamePlayer(gameController) {
  setRecording(std::move(recording));
}

void BBHAutomatedGamePlayer::setRecording(Ref<BBHGameplayRecording> recording) {
  // Null becomes an empty recording, because tick and the result getters dereference it unchecked.
  recording_ = recording ? std::move(recording) : BBHGameplayRecording::recording();
}

void BBHAutomatedGamePlayer::tick(double gameTime) {
  // Held for the call: setScore reaches script-visible objects that could replace the recording.
  const Ref<NSMutableArray> events = recording_->scoreEvents();
  if (currentGameEventIndex_ >= events->count()) return;
  const auto event = castRef<BBHScoreEvent>(events->objectAtIndex(currentGameEventIndex_));
  if (event && event->gameTime() > gameTime) return;
  // Advanced before setScore, so code reached from there already sees the next index.
  ++currentGameEventIndex_;
  if (event) setScore(event->score());
}

BOPBOP_REGISTER(BBHAutomatedGamePlayer) {
  using P = BBHAutomatedGamePlayer;
  cls.property<&P::recording, &P::setRecording>("recording", {.storage = PropertyStorage::Retain});
  cls.property<&P::currentGameEventIndex>("currentGameEventIndex");
  cls.method<&P::tick>("tick:");
  cls.method<&P::finalScore>("finalScore");
  cls.method<&P::propogateFinalScore>("propogateFinalScore");
}
