/*
 * Checks the recording of results and the unlock rule by writing small song packages, setting
 * completion flags directly and sending finished games through the manager. Most unlock tests play
 * a game that completes nothing, so any lock that changes does so because of the flags set
 * beforehand. Tracks are looked up through the shared database, which a test resets when it adds
 * packages after the database has been used.
 */
#include "songs/BBHUnlockTreeManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/VirtualTimeScope.h"
#include "songs/testing/FinishedGameDouble.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

Ref<NSNumber> level(int value) { return NSNumber::numberWithInt(value); }

class BBHUnlockTreeManagerTest : public SongPackageFixture {
 protected:
  // A bundled song offering the levels, boss and locked where asked.
  void song(const std::string& id, std::initializer_list<Literal> levels, std::initializer_list<Literal> bossLevels = {},
            std::initializer_list<Literal> lockedLevels = {}) {
    // The two optional lists stay independent: a boss song is locked at the start only if its
    // level is also in lockedLevels.
    writePackage(bundleTracks(), id,
                 NSDictionary::dictionaryWithEntries({{"kBBHDownloadableItemTitleKey", id},
                                                      {"availableDifficultyLevels", NSArray::arrayWithObjects(levels)},
                                                      {"bossLevels", NSArray::arrayWithObjects(bossLevels)},
                                                      {"lockedLevels", NSArray::arrayWithObjects(lockedLevels)}}));
  }
  Ref<BBHTrack> track(const std::string& id) {
    return BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(NSString::stringWithUTF8String(id));
  }
  // Reads the stored lock attribute directly; a missing attribute counts as unlocked.
  bool locked(const std::string& id, int at) {
    Ref<NSNumber> lock = castRef<NSNumber>(track(id)->attributeForKey("lock_state_level_" + std::to_string(at)));
    return lock && lock->boolValue();
  }
  // A one-player game of the song at the level that completes nothing.
  void playUnfinished(const std::string& id, int at) {
    FinishedGameDouble game;
    game.track = track(id);
    game.level = level(at);
    // An accuracy of 0.1 is far below 0.85, so the game only triggers the unlock pass over flags
    // that already exist.
    game.result = {.hitFraction = 0.1f, .numberOfNotes = 100, .score = 10};
    BBHUnlockTreeManager::unlockTreeManager()->processCompletedGame(game);
  }

  VirtualTimeScope time_;
};

TEST_F(BBHUnlockTreeManagerTest, AccuracyInSinglePrecisionCompletesAndStoresTheBest) {
  song("s", {1});
  struct Case {
    int hits, notes, handicap;
    bool completed;
    // Compared exactly, without a tolerance, because the last bit of the float decides whether the
    // level is completed.
    float stored;
  } cases[] = {
      {80, 100, 5, true, 0.8f + 0.05f},  // 0.85000002
      {84, 100, 1, false, 0.84f + 0.01f},  // 0.84999996
      {99, 100, 5, true, 1.0f},
      {0, 0, 0, false, 0.0f},
      {0, 0, 5, false, 0.0f},
  };
  // Pins the two border sums themselves, so a failure here points to the float arithmetic and not
  // to the manager.
  EXPECT_EQ(0.8f + 0.05f, 0.85000002f);
  EXPECT_EQ(0.84f + 0.01f, 0.84999996f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hits << "/" << c.notes << " + " << c.handicap);
    Ref<BBHTrack> s = track("s");
    // The cases share one track, and a best value is replaced only by a higher one. The second
    // case expects 0.84999996 after the first stored 0.85000002, so earlier progress has to go
    // first.
    s->debugResetUserDataNotification(nullptr);
    s->setHandicapForDifficultyLevel(c.handicap, level(1));
    FinishedGameDouble game;
    game.track = s;
    game.level = level(1);
    // Avoids 0 ÷ 0 for the cases without notes; those check that a handicap of 5 alone completes
    // nothing.
    float fraction = c.notes ? static_cast<float>(c.hits) / static_cast<float>(c.notes) : 0.0f;
    game.result = {.hitFraction = fraction, .numberOfNotes = c.notes, .score = 1000};
    BBHUnlockTreeManager::unlockTreeManager()->processCompletedGame(game);
    EXPECT_EQ(s->isCompletedAtDifficultyLevel(level(1)), c.completed);
    EXPECT_EQ(s->bestAccuracyForDifficultyLevel(level(1)), c.stored);
    EXPECT_EQ(s->bestScoreForDifficultyLevelUsingShakes(level(1), false), 1000);
  }
}

TEST_F(BBHUnlockTreeManagerTest, AnEqualBestIsKeptAndTwoPlayerGamesChangeNothing) {
  song("s", {1});
  Ref<BBHTrack> s = track("s");
  s->setBestAccuracyForDifficultyLevel(0.9f, level(1));
  s->setBestScoreForDifficultyLevelUsingShakes(500, level(1), false);
  // Keeps the stored object itself: the comparison below is by identity, which a rewrite with an
  // equal number could fail.
  id stored = s->attributeForKey("best_accuracy_level_1");
  FinishedGameDouble game;
  game.track = s;
  game.level = level(1);
  game.result = {.hitFraction = 0.9f, .numberOfNotes = 10, .score = 400};
  BBHUnlockTreeManager::unlockTreeManager()->processCompletedGame(game);
  EXPECT_EQ(s->attributeForKey("best_accuracy_level_1"), stored) << "an equal accuracy is no new best";
  EXPECT_EQ(s->bestScoreForDifficultyLevelUsingShakes(level(1), true), 500);

  // A perfect result at a level not yet played would leave both a completion and a score if the
  // player count were ignored.
  game.players = 2;
  game.level = level(2);
  game.result = {.hitFraction = 1.0f, .numberOfNotes = 10, .score = 9000};
  BBHUnlockTreeManager::unlockTreeManager()->processCompletedGame(game);
  EXPECT_FALSE(s->isCompletedAtDifficultyLevel(level(2)));
  EXPECT_EQ(s->bestScoreForDifficultyLevelUsingShakes(level(2), false), 0);
}

TEST_F(BBHUnlockTreeManagerTest, HalfTheSongsUnlockTheBossAndTheCompletedBossOpensTheNextLevel) {
  for (const char* id : {"a", "b", "c", "d"}) song(id, {1});
  song("boss", {1}, {1}, {1});
  song("next", {2}, {}, {2});
  song("nextBoss", {2}, {2}, {2});
  track("a")->setCompletedForDifficultyLevel(true, level(1));
  // The ratio leaves the boss song out: 2 of 4 is 0.5 and passes, while counting it would give 2
  // of 5.
  track("b")->setCompletedForDifficultyLevel(true, level(1));  // exactly one half

  playUnfinished("c", 1);
  EXPECT_FALSE(locked("boss", 1));
  EXPECT_TRUE(locked("next", 2)) << "the boss song is not completed yet";

  track("boss")->setCompletedForDifficultyLevel(true, level(1));
  // Setting a flag applies no rule by itself; the locks move only when the next game is processed.
  playUnfinished("c", 1);
  EXPECT_FALSE(locked("next", 2));
  EXPECT_TRUE(locked("nextBoss", 2)) << "opening a level unlocks no boss song";
}

TEST_F(BBHUnlockTreeManagerTest, ALevelWithoutBossOpensTheNextFromOneHalf) {
  for (const char* id : {"a", "b", "c"}) song(id, {1});
  song("next", {2}, {}, {2});
  song("hard", {4}, {}, {4});
  song("beyond", {4, 5}, {}, {5});
  track("a")->setCompletedForDifficultyLevel(true, level(1));
  playUnfinished("b", 1);
  // 1 ÷ 3 is below one half, so the level stays shut.
  EXPECT_TRUE(locked("next", 2)) << "1 of 3";

  song("d", {1});
  // Time runs before the database is dropped, and the check on "a" below shows that its progress
  // outlived the reset. The reset also lets the new package "d" be counted.
  time_.runFor(0.1);
  BBHLocalTrackDatabase::resetSharedDatabase();
  track("b")->setCompletedForDifficultyLevel(true, level(1));
  playUnfinished("c", 1);
  EXPECT_TRUE(track("a")->isCompletedAtDifficultyLevel(level(1))) << "progress was saved and loaded again";
  EXPECT_FALSE(locked("next", 2)) << "2 of 4";

  // "beyond" offers level 4 as well, so level 4 has two songs without a boss, and completing
  // "hard" makes exactly one half.
  EXPECT_TRUE(locked("beyond", 5));
  track("hard")->setCompletedForDifficultyLevel(true, level(4));
  playUnfinished("hard", 4);
  EXPECT_FALSE(locked("beyond", 5)) << "level 4 opens level 5";
}

TEST_F(BBHUnlockTreeManagerTest, ShareOfCompletedSongsAndTheHardestLevel) {
  Ref<BBHUnlockTreeManager> manager = BBHUnlockTreeManager::unlockTreeManager();
  EXPECT_TRUE(std::isnan(manager->percentageOfTracksCompletedAtDifficultyLevel(level(4))));
  EXPECT_FALSE(manager->allTracksAtHardestDifficultyLevelAreComplete()) << "no level-4 song: NO, not NaN's YES";
  // The queries above used the database while the library was empty; dropping it makes the next
  // lookup start from the packages written below.
  BBHLocalTrackDatabase::resetSharedDatabase();
  song("x", {4});
  // A boss song, which still counts in the share: with only "x" completed the result is 1 of 2.
  song("y", {4}, {4});
  track("x")->setCompletedForDifficultyLevel(true, level(4));
  EXPECT_EQ(manager->percentageOfTracksCompletedAtDifficultyLevel(level(4)), 0.5f);
  EXPECT_FALSE(manager->allTracksAtHardestDifficultyLevelAreComplete());
  track("y")->setCompletedForDifficultyLevel(true, level(4));
  EXPECT_TRUE(manager->allTracksAtHardestDifficultyLevelAreComplete());
}

}  // namespace
