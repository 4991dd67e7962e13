#pragma once
// What the song library asks of a finished game to record progress and awards: its song and
// level, its players, the first player's result, its times and settings. The game controller
// implements it; songs/ never sees gameplay's classes.

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/NSObject.h"
#include "songs/BBHTrack.h"

struct BBHFinishedPlayerResult {
  float hitFraction = 0;  // hits ÷ notes, 0 to 1
  int32_t numberOfNotes = 0;
  int32_t score = 0;
  int32_t bestStreak = 0;
  int32_t totalHit = 0;
};

class BBHFinishedGame {
 public:
  virtual ~BBHFinishedGame() = default;

  virtual Ref<BBHTrack> finishedTrack() const = 0;
  virtual Ref<NSNumber> finishedDifficultyLevel() const = 0;
  virtual int32_t finishedNumberOfPlayers() const = 0;
  virtual BBHFinishedPlayerResult firstPlayerResult() const = 0;
  // Song time reached and the game's duration, in seconds.
  virtual double finishedGameTime() const = 0;
  virtual double finishedGameDuration() const = 0;
  virtual Ref<NSDictionary> finishedGameSettings() const = 0;
};
