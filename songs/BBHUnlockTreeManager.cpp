/*
 * Turns one finished game into stored progress on its track, then works out from the completion
 * flags of the whole library which locks to clear. The order matters: the game is recorded first
 * because the unlock pass reads the flag that may just have been set. The pass keeps no state
 * between games; it walks levels 1 to 4 each time and only ever clears locks, so an open song is
 * not locked again here. The share queries read the same flags through the shared track database.
 */
#include "songs/BBHUnlockTreeManager.h"

#include <cmath>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHLocalTrackDatabase.h"

namespace {

// Compared in double precision, so the float's rounding decides at the border: 0.85000002 passes
// and 0.84999996 fails.
constexpr double kCompletedAccuracy = 0.85;
constexpr int kHardestLevel = 4;

Ref<NSNumber> levelNumber(int level) { return NSNumber::numberWithInt(level); }

// Clears the lock at the level of every song offering it that is not the level's boss song.
void openLevel(const Ref<NSNumber>& level) {
  Ref<NSArray> songs = BBHLocalTrackDatabase::sharedDatabase()->tracksForDifficultyLevel(level);
  for (const id& object : *songs) {
    Ref<BBHTrack> track = castRef<BBHTrack>(object);
    if (!track->isBossTrackForDifficultyLevel(level)) track->setLockedForDifficultyLevel(false, level);
  }
}

}  // namespace

Ref<BBHUnlockTreeManager> BBHUnlockTreeManager::unlockTreeManager() { return makeRef<BBHUnlockTreeManager>(); }

float BBHUnlockTreeManager::accuracyOf(float hitFraction, int32_t numberOfNotes, NSInteger handicap) {
  // Without notes the handicap would complete a level never played.
  if (numberOfNotes <= 0) return 0.0f;
  // One handicap point weighs as much as one hit note: 80 of 100 notes with handicap 5 give 0.8 +
  // 0.05. The casts keep the division from dropping the fraction.
  float accuracy = hitFraction + static_cast<float>(handicap) / static_cast<float>(numberOfNotes);
  // NaN fails every ordered comparison, so without its own test it would slip past both clamps and
  // be returned.
  if (std::isnan(accuracy) || accuracy <= 0.0f) return 0.0f;
  return accuracy > 1.0f ? 1.0f : accuracy;
}

void BBHUnlockTreeManager::recordGame(BBHTrack& track, const Ref<NSNumber>& level,
                                      const BBHFinishedPlayerResult& result) {
  float accuracy = accuracyOf(result.hitFraction, result.numberOfNotes, track.handicapForDifficultyLevel(level));
  // The flag is only set, so a later, worse game does not take the completion back.
  if (static_cast<double>(accuracy) >= kCompletedAccuracy) track.setCompletedForDifficultyLevel(true, level);
  if (accuracy > track.bestAccuracyForDifficultyLevel(level)) track.setBestAccuracyForDifficultyLevel(accuracy, level);
  // Read once and passed to both the lookup and the store, so the new score is compared with the
  // same best that it replaces.
  bool shakes = NSUserDefaults::standardUserDefaults()->boolForKey("kBBHConvertShakesToTaps");
  if (track.bestScoreForDifficultyLevelUsingShakes(level, shakes) < result.score) {
    track.setBestScoreForDifficultyLevelUsingShakes(result.score, level, shakes);
  }
}

void BBHUnlockTreeManager::applyUnlockRule() {
  Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
  for (int levelValue = 1; levelValue <= kHardestLevel; ++levelValue) {
    Ref<NSNumber> level = levelNumber(levelValue);
    Ref<NSArray> songs = library->tracksForDifficultyLevel(level);
    int songCount = 0, songsCompleted = 0, bossCount = 0, bossesCompleted = 0;
    for (const id& object : *songs) {
      Ref<BBHTrack> track = castRef<BBHTrack>(object);
      bool completed = track->isCompletedAtDifficultyLevel(level);
      if (track->isBossTrackForDifficultyLevel(level)) {
        ++bossCount;
        bossesCompleted += completed;
      } else {
        ++songCount;
        songsCompleted += completed;
      }
    }
    // No non-boss song: the ratio is undefined, which counts as below one half.
    bool halfCompleted = songCount > 0 && static_cast<float>(songsCompleted) / static_cast<float>(songCount) >= 0.5f;
    // After level 4 this is 5, so songs offering level 5 open by the same rule although that level
    // is not evaluated itself.
    Ref<NSNumber> next = levelNumber(levelValue + 1);
    if (bossCount == 0) {
      if (halfCompleted) openLevel(next);
      continue;
    }
    // The boss songs need a second walk, since the ratio is known only once the whole level is
    // counted.
    if (halfCompleted) {
      for (const id& object : *songs) {
        Ref<BBHTrack> track = castRef<BBHTrack>(object);
        if (track->isBossTrackForDifficultyLevel(level)) track->setLockedForDifficultyLevel(false, level);
      }
    }
    // bossCount is above 0 here; without the early continue, 0 == 0 would open the next level at
    // once.
    if (bossesCompleted == bossCount) openLevel(next);
  }
}

void BBHUnlockTreeManager::processCompletedGame(const BBHFinishedGame& game) {
  if (game.finishedNumberOfPlayers() != 1) return;
  Ref<BBHTrack> track = game.finishedTrack();
  Ref<NSNumber> level = game.finishedDifficultyLevel();
  if (!track || !level) return;
  recordGame(*track, level, game.firstPlayerResult());
  applyUnlockRule();
}

// Boss songs count here too, unlike in the ratio of the unlock rule.
float BBHUnlockTreeManager::percentageOfTracksCompletedAtDifficultyLevel(const Ref<NSNumber>& level) const {
  Ref<NSArray> songs = BBHLocalTrackDatabase::sharedDatabase()->tracksForDifficultyLevel(level);
  int completed = 0;
  for (const id& track : *songs) completed += castRef<BBHTrack>(track)->isCompletedAtDifficultyLevel(level);
  return static_cast<float>(completed) / static_cast<float>(songs->count());
}

bool BBHUnlockTreeManager::allTracksAtHardestDifficultyLevelAreComplete() const {
  // With no level-4 song the share is 0 ÷ 0: NaN is "not below 1.0", but an empty level is not
  // all done, so the answer is NO.
  float share = percentageOfTracksCompletedAtDifficultyLevel(levelNumber(kHardestLevel));
  return !std::isnan(share) && share >= 1.0f;
}

BOPBOP_REGISTER(BBHUnlockTreeManager) {
  cls.classMethod<&BBHUnlockTreeManager::unlockTreeManager>("unlockTreeManager");
  cls.method<&BBHUnlockTreeManager::percentageOfTracksCompletedAtDifficultyLevel>(
      "percentageOfTracksCompletedAtDifficultyLevel:");
  cls.method<&BBHUnlockTreeManager::allTracksAtHardestDifficultyLevelAreComplete>(
      "allTracksAtHardestDifficultyLevelAreComplete");
}
