#pragma once
// Records a finished one-player game in its song's progress and applies the unlock rule across
// the library: half the songs of a level (bosses aside) unlock its boss songs, or the next level
// when it has none; completing every boss song opens the next level. Main thread only.

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/NSObject.h"
#include "songs/BBHFinishedGame.h"

class BBHUnlockTreeManager : public NSObject {
  BOPBOP_CLASS(BBHUnlockTreeManager, NSObject)

  BBHUnlockTreeManager() = default;
  static Ref<BBHUnlockTreeManager> unlockTreeManager();

  // Does nothing unless the game had exactly one player.
  void processCompletedGame(const BBHFinishedGame& game);

  // The hit fraction plus the handicap spread over the notes, in single precision, clamped to
  // 0…1; no notes give 0 whatever the handicap.
  static float accuracyOf(float hitFraction, int32_t numberOfNotes, NSInteger handicap);
  // Completed songs ÷ songs of the level; 0 ÷ 0 is NaN.
  float percentageOfTracksCompletedAtDifficultyLevel(const Ref<NSNumber>& level) const;
  // NO when there is no level-4 song.
  bool allTracksAtHardestDifficultyLevelAreComplete() const;

 private:
  static void recordGame(BBHTrack& track, const Ref<NSNumber>& level, const BBHFinishedPlayerResult& result);
  static void applyUnlockRule();
};
