#pragma once
// The start of a game, timed by delayed calls on the main run loop: the loading view goes after
// 0.1 s and the song starts after 0.25 s; a challenge shows its intro once the song has begun. A
// live-room game primes its song and holds it until every device of the room is ready; the
// room's go then starts it on all of them at once. Without a party controller a live game starts
// like any other.

#include "gameplay/BBHGameSongPlayer.h"

class BBHGame;
class BBHGameClock;

class BBHGameStart {
 public:
  static constexpr double kLoadingViewDelay = 0.1;
  static constexpr double kSongStartDelay = 0.25;
  static constexpr double kChallengeIntroDelay = 0.4;

  explicit BBHGameStart(bool live) : live_(live) {}
  // The party no longer sends its go to a game that has gone.
  ~BBHGameStart();
  BBHGameStart(const BBHGameStart&) = delete;
  BBHGameStart& operator=(const BBHGameStart&) = delete;

  bool isLive() const noexcept { return live_; }
  // In a live game with a party: starts the song, marks the game `paused` (before the party can
  // answer), asks the party for the go (the game's syncedStart) and pauses the song at once, which
  // begins the game's first pause. Otherwise schedules the loading view's removal and the song.
  void start(BBHGame& game, BBHGameClock& clock, bool challenge, bool& paused) const;
  // The room's go: the game plays, the wait not counted as a pause, and the song resumes.
  static void go(BBHGame& game, BBHGameClock& clock, bool& paused);

 private:
  bool holdForTheGo(BBHGame& game, BBHGameClock& clock, bool& paused) const;
  static void scheduleLoadingViewRemoval(BBHGame& game);
  // The song player's action after kSongStartDelay, unless the game has gone by then.
  static void scheduleSong(BBHGame& game, const char* name, void (BBHGameSongPlayer::*action)());

  // Set once at making: the settings that said so are let go at teardown, before the destructor.
  const bool live_;
};
