#pragma once
// The game's clock: the song's position, read once a frame, never running backwards within a
// game and running on past the end of the song (the game lasts a little longer than its song),
// and the pause time that a live game may spend in all.

#include <optional>

#include "gameplay/BBHGameSongPlayer.h"

class BBHGameClock {
 public:
  // ---- the song ----
  const Ref<BBHGameSongPlayer>& song() const noexcept { return song_; }
  void setSong(Ref<BBHGameSongPlayer> song) { song_ = std::move(song); }
  // A song of some length; without one the game could never reach its end.
  bool songIsPlayable() const;
  // The song's length + 0.25 s, + 5.0 s with two players.
  double gameDuration(bool twoPlayers) const;

  // ---- frames ----
  // Reads the song for a new frame and answers the step from the previous one: never negative,
  // the time staying where it was when the song jumps back.
  double beginFrame(bool paused);
  void endFrame() noexcept { lastFrameTime_ = gameTime_; }
  double gameTime() const noexcept { return gameTime_; }
  double lastFrameTime() const noexcept { return lastFrameTime_; }

  // ---- pauses, in wall-clock seconds ----
  // The song is paused and a pause begins.
  void pauseSong();
  // The song goes on; the pause since pauseSong, if one is open, is added to the total when
  // `counted`.
  void resumeSong(bool counted);
  // The pause ends without counting (the live room's go, after the wait it began with).
  void forgetPause() noexcept { pauseBegan_.reset(); }
  double totalPauseTime() const noexcept { return totalPauseTime_; }

 private:
  double songPosition(bool paused);

  Ref<BBHGameSongPlayer> song_;
  double lastFrameTime_ = 0;
  double gameTime_ = 0;
  // After the song has played out its clock stands still; the game's runs on, unpaused.
  bool songWasRunning_ = false;
  double afterSongSeconds_ = 0;
  double afterSongReading_ = -1;
  double totalPauseTime_ = 0;
  std::optional<double> pauseBegan_;
};
