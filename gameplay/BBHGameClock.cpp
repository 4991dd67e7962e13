/*
 * Turns the song's position into the game's time. beginFrame reads the song, holds the time at
 * zero or at the previous frame's value if it would fall below, and answers the step; endFrame
 * must follow, as the next step is measured from the time it stores. Pauses are timed apart from
 * this, on the wall clock.
 */
#include "gameplay/BBHGameClock.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/CurrentTime.h"

namespace {

constexpr double kDurationBeyondTheSong = 0.25;
constexpr double kSecondPlayerExtraTime = 5.0;

}  // namespace

bool BBHGameClock::songIsPlayable() const { return song_ && song_->duration() > 0; }

double BBHGameClock::gameDuration(bool twoPlayers) const {
  const double length = song_ ? song_->duration() : 0.0;
  return length + kDurationBeyondTheSong + (twoPlayers ? kSecondPlayerExtraTime : 0.0);
}

double BBHGameClock::beginFrame(bool paused) {
  const double t = songPosition(paused);
  gameTime_ = t < 0 ? 0 : t;
  // Zero stands for no earlier frame: a first reading of 5.0 gives a step of 0, not 5.
  if (lastFrameTime_ == 0) lastFrameTime_ = gameTime_;
  const double delta = gameTime_ - lastFrameTime_;
  if (delta >= 0) return delta;
  gameTime_ = lastFrameTime_;
  return 0;
}

// The song's position; after the song has played out, its last position plus the unpaused time
// since, so that the game still reaches its duration.
double BBHGameClock::songPosition(bool paused) {
  if (!song_) return 0.0;
  const double position = song_->secondsSinceStart();
  if (song_->isRunning()) {
    songWasRunning_ = true;
    return position;
  }
  if (!songWasRunning_) return position;
  const double now = Clock::shared()->monotonic();
  if (!paused && afterSongReading_ >= 0) afterSongSeconds_ += now - afterSongReading_;
  // The reading moves on in paused frames too; otherwise the first frame after a resume would add
  // the whole pause.
  afterSongReading_ = now;
  return position + afterSongSeconds_;
}

void BBHGameClock::pauseSong() {
  if (song_) song_->pause();
  pauseBegan_ = currentTimeIntervalSinceReferenceDate();
}

void BBHGameClock::resumeSong(bool counted) {
  if (song_) song_->resume();
  if (counted && pauseBegan_) totalPauseTime_ += currentTimeIntervalSinceReferenceDate() - *pauseBegan_;
  pauseBegan_.reset();
}
