// The player's judging in a real game: points by margin, streaks and multipliers, the Havoc mode,
// misses of every kind, hold points, the displays and meters, lanes and the results.

#include "gameplay/BBHGamePlayer.h"

#include <gtest/gtest.h>

#include "gameplay/testing/PlayerFixture.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/ui/UIAccelerometer.h"

namespace {

// Notes of the first lane every half second from 5 s on, and one of the second lane at 5 s.
std::vector<ChartNote> someNotes() {
  std::vector<ChartNote> notes;
  for (int i = 0; i < 8; ++i) notes.push_back({60, 5.0 + 0.5 * i});
  notes.push_back({62, 5.0});
  return notes;
}

class BBHGamePlayerTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    for (const char* name : {"2x_multiplier", "3x_multiplier", "4x_multiplier", "havoc_available", "hit_flash"}) {
      BBHShader::registerShaderForName(makeRef<BBHShader>(), NSString::stringWithUTF8String(name));
    }
  }
  void TearDown() override {
    PlayerTest::TearDown();
    BBHShader::clearNamedShaders();
  }

  // n hits of the note with that margin.
  static void hit(BBHGamePlayer& player, BBHTap& tap, int n, float margin = 0.0f) {
    for (int i = 0; i < n; ++i) player.tapWasHitWithMargin(&tap, margin);
  }
  // The shaders of the bonuses that have joined the game's tree, in order.
  static std::vector<std::string> bonusShaders(BBHGame& game) {
    game.attachNewChildren();
    std::vector<std::string> found;
    for (const auto& child : game.children()) {
      if (child->className() != "BBHBonus") continue;
      const Ref<BBHShader> shader = shaderOfEffect(child.get());
      for (const char* name : {"2x_multiplier", "3x_multiplier", "4x_multiplier", "havoc_available"}) {
        if (shader && shader == BBHShader::shaderNamed(NSString::stringWithUTF8String(name))) found.push_back(name);
      }
    }
    return found;
  }
};

}  // namespace

TEST_F(BBHGamePlayerTest, PointsFollowTheMarginComparedInSinglePrecision) {
  struct Case {
    float margin;
    int32_t points;
  };
  const Case cases[] = {{0.0f, 150},  {0.0499f, 150}, {0.05f, 75}, {0.0999f, 75}, {0.1f, 50},
                        {0.1899f, 50}, {0.19f, 0},    {0.1999f, 0}};
  BBHGame& game = play(someNotes());
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> note = noteAt(game, 0, 5.0);
  ASSERT_TRUE(note);
  int32_t streak = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    const int32_t before = first.score();
    first.tapWasHitWithMargin(note.get(), c.margin);
    EXPECT_EQ(first.score() - before, c.points);
    // Every one is a hit, points or not.
    EXPECT_EQ(first.currentStreak(), ++streak);
    EXPECT_EQ(first.totalHit(), streak);
  }
  EXPECT_EQ(first.lastColumnHit(), lane(game, 0));
  EXPECT_EQ(lane(game, 0)->columnStreak(), streak);
}

TEST_F(BBHGamePlayerTest, BonusNotesMultiplyThePointsAndTheStreak) {
  BBHGame& game = play(someNotes());
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> plain = noteAt(game, 0, 5.0), bonus = noteAt(game, 0, 5.5);
  bonus->setBonusMultiplier(10);

  // 40 perfect hits: 20 at ×1, 10 at ×2, 10 at ×3, and the multiplier is 4.
  hit(first, *plain, 40);
  ASSERT_EQ(first.scoreMultiplier(), 4);
  const int32_t before = first.score();
  EXPECT_EQ(before, 20 * 150 + 10 * 300 + 10 * 450);
  first.tapWasHitWithMargin(bonus.get(), 0.04f);
  EXPECT_EQ(first.score() - before, 6000);
  EXPECT_EQ(first.currentStreak(), 50);
  EXPECT_EQ(first.bestStreak(), 50);
}

TEST_F(BBHGamePlayerTest, ABonusNoteRaisesTheMultiplierOneStepAtATime) {
  BBHGame& game = play(someNotes());
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> plain = noteAt(game, 0, 5.0), bonus = noteAt(game, 0, 5.5);
  bonus->setBonusMultiplier(10);
  hit(first, *plain, 19);
  first.tapWasHitWithMargin(bonus.get(), 0.0f);
  EXPECT_EQ(first.currentStreak(), 29);
  EXPECT_EQ(first.scoreMultiplier(), 2);
  EXPECT_EQ(first.score(), 19 * 150 + 1500);
  first.tapWasHitWithMargin(plain.get(), 0.0f);
  EXPECT_EQ(first.scoreMultiplier(), 3);
  // Still at ×2: the multiplier from before the hit.
  EXPECT_EQ(first.score(), 19 * 150 + 1500 + 300);
}

TEST_F(BBHGamePlayerTest, StreaksStepTheMultiplierUpToHavocOrStraightToEightOnABossLevel) {
  struct Case {
    const char* name;
    bool boss;
    int32_t multiplier;
    bool havocAvailable;
    std::vector<std::string> bonuses;
  };
  const Case cases[] = {
      {"ordinary level", false, 4, true, {"2x_multiplier", "3x_multiplier", "4x_multiplier", "havoc_available"}},
      {"boss level", true, 8, false, {"2x_multiplier", "3x_multiplier", "4x_multiplier"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = play(someNotes(), {}, c.boss);
    BBHGamePlayer& first = player(game, 0);
    const Ref<BBHTap> note = noteAt(game, 0, 5.0);
    const int32_t dependence = BBHAccelerometer::dependenceCount();
    hit(first, *note, 49);
    EXPECT_EQ(first.scoreMultiplier(), 4);
    hit(first, *note, 1);
    EXPECT_EQ(first.scoreMultiplier(), c.multiplier);
    EXPECT_EQ(first.havocAvailable(), c.havocAvailable);
    EXPECT_EQ(BBHAccelerometer::dependenceCount(), dependence + (c.havocAvailable ? 1 : 0));
    // Further hits neither make it available again nor count twice.
    hit(first, *note, 5);
    EXPECT_EQ(BBHAccelerometer::dependenceCount(), dependence + (c.havocAvailable ? 1 : 0));
    EXPECT_EQ(bonusShaders(game), c.bonuses);
    for (const auto& child : game.children()) {
      if (shaderOfEffect(child.get()) != BBHShader::shaderNamed("havoc_available"_ns)) continue;
      // It lingers: 0.6 of its alpha a second instead of 1.
      EXPECT_EQ(castRef<NSNumber>(child->valueForKey("fadeOutSpeed"))->floatValue(), 0.6f);
    }
    // The count the availability holds is the player's to give back (by a shake or a miss).
    if (c.havocAvailable) first.tapMissed(nullptr);
    EXPECT_EQ(BBHAccelerometer::dependenceCount(), dependence);
  }
}

TEST_F(BBHGamePlayerTest, TheScriptHearsOfTheStreakOfTenAtOnceAndOfEachMultiplierHalfASecondLater) {
  BBHGame& game = play(someNotes());
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> note = noteAt(game, 0, 5.0), bonus = noteAt(game, 0, 5.5);
  bonus->setBonusMultiplier(5);
  std::string heard;
  for (int i = 0; i < 9; ++i) heard += "hit 60 400 0;";
  hit(first, *note, 9);
  EXPECT_EQ(events(game), heard);
  hit(first, *note, 1);
  EXPECT_EQ(events(game), heard + "hit 60 400 0;streak of 10;");
  // A bonus of five jumps past 10 without a word; 20 raises the multiplier.
  hit(first, *note, 5);
  hit(first, *bonus, 1);
  EXPECT_EQ(first.currentStreak(), 20);
  EXPECT_EQ(first.scoreMultiplier(), 2);
  const std::string before = events(game);
  time.runFor(0.45);
  EXPECT_EQ(events(game), before);
  time.runFor(0.1);
  EXPECT_EQ(events(game), before + "multiplier 2;");
}

TEST_F(BBHGamePlayerTest, AShakeEntersHavocWhoseFirstTwoSecondsForgiveMisses) {
  BBHGame& game = play(someNotes());
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> note = noteAt(game, 0, 5.0), missed = noteAt(game, 0, 6.0);
  frameAt(game, 1.0);
  hit(first, *note, 50);
  ASSERT_TRUE(first.havocAvailable());
  const int32_t dependence = BBHAccelerometer::dependenceCount();
  const std::string before = events(game);
  // A strong sideways sample of the device, through the player's own accelerometer.
  BBHAccelerometer::classAccelerometerDidAccelerate(UIAccelerometer::sharedAccelerometer().get(),
                                                    makeRef<UIAcceleration>(1.0, 0.0, 0.0, 0.0).get());
  EXPECT_EQ(first.accelerometer()->lastEvent().shakeType, 1);
  EXPECT_EQ(first.scoreMultiplier(), 8);
  EXPECT_FALSE(first.havocAvailable());
  EXPECT_TRUE(first.invulnerable());
  EXPECT_TRUE(game.havocMode());
  EXPECT_EQ(BBHAccelerometer::dependenceCount(), dependence - 1);
  EXPECT_EQ(events(game), before + "multiplier 8;");
  // A second shake finds nothing to enter.
  first.receiveNewShake({{0, 0, 2}, 1, 1.1});
  EXPECT_EQ(BBHAccelerometer::dependenceCount(), dependence - 1);

  const int32_t score = first.score();
  frameAt(game, 1.5);
  frameAt(game, 2.9);
  first.tapMissed(missed.get());
  EXPECT_EQ(first.currentStreak(), 51);
  EXPECT_EQ(first.score(), score);
  EXPECT_EQ(first.scoreMultiplier(), 8);
  frameAt(game, 3.1);
  EXPECT_FALSE(first.invulnerable());
  first.tapMissed(missed.get());
  EXPECT_EQ(first.currentStreak(), 0);
  EXPECT_EQ(first.score(), score - 30);
  EXPECT_EQ(first.scoreMultiplier(), 1);
  // The game left the Havoc mode and shook the camera for the multiplier that ended.
  EXPECT_FALSE(game.havocMode());
  EXPECT_EQ(viewOf(game).shakes.size(), 1u);
  EXPECT_EQ(events(game), before + "multiplier 8;missed 51;");
}

TEST_F(BBHGamePlayerTest, MissesCostThirtyAndTheStreakExceptOnTheKidsLevel) {
  struct Case {
    const char* name;
    int level;
    bool stray;
    int32_t score;
    int32_t streak;
    std::string heard;
  };
  const Case cases[] = {
      {"missed note", 2, false, 3 * 150 - 30, 0, "missed 3;"},
      {"stray touch", 2, true, 3 * 150 - 30, 0, "missed nil;"},
      {"kids level, missed note", 0, false, 3 * 150, 3, ""},
      {"kids level, stray touch", 0, true, 3 * 150, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = play(someNotes(), {.level = c.level});
    BBHGamePlayer& first = player(game, 0);
    const Ref<BBHTap> note = noteAt(game, 0, 5.0);
    hit(first, *note, 3);
    const std::string before = events(game);
    if (c.stray) {
      first.receiveNewTouch(makeRef<BBHTouch>(vec2_s{10, 10}, 0.5).get());
    } else {
      first.tapMissed(note.get());
    }
    EXPECT_EQ(first.score(), c.score);
    EXPECT_EQ(first.currentStreak(), c.streak);
    EXPECT_EQ(first.bestStreak(), 3);
    EXPECT_EQ(lane(game, 0)->columnStreak(), c.level == 0 || c.stray ? 3 : 0);
    EXPECT_EQ(events(game).substr(before.size()), c.heard);
  }
}

TEST_F(BBHGamePlayerTest, StrayTouchesCostOnlyWhileNotesWaitToBeStreamedIn) {
  BBHGame& game = play(someNotes());
  BBHGamePlayer& first = player(game, 0);
  EXPECT_EQ(first.score(), 0);
  first.receiveNewTouch(makeRef<BBHTouch>(vec2_s{10, 10}, 0.5).get());
  EXPECT_EQ(first.score(), -30);
  // From 5.5 s on every note of the chart (the last at 8.5 s) is in the scene; the ones passed
  // unhit meanwhile cost what they cost.
  frameAt(game, 5.5);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lane(game, i)->taps()->count(), 0u);
  const int32_t score = first.score();
  first.receiveNewTouch(makeRef<BBHTouch>(vec2_s{10, 10}, 5.5).get());
  EXPECT_EQ(first.score(), score);
}

TEST_F(BBHGamePlayerTest, HoldPointsAccumulateUnmultipliedAndArePaidInWholePoints) {
  BBHGame& game = play(someNotes());
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> note = noteAt(game, 0, 5.0);
  auto display = makeRef<NumberDisplayDouble>();
  first.setScoreDisplay(display);
  hit(first, *note, 40);
  ASSERT_EQ(first.scoreMultiplier(), 4);
  const int32_t score = first.score();
  display->numbers.clear();
  first.tapWasHeldDeltaTime(note.get(), 0.0004);  // 0.4 of a point
  EXPECT_EQ(first.score(), score);
  EXPECT_TRUE(display->numbers.empty());
  first.tapWasHeldDeltaTime(note.get(), 0.0007);  // 1.1 in all
  EXPECT_EQ(first.score(), score + 1);
  EXPECT_EQ(display->numbers, std::vector<int32_t>{score + 1});
  // Half a second of frames earns 500 more, whatever the multiplier.
  for (int i = 0; i < 50; ++i) first.tapWasHeldDeltaTime(note.get(), 0.01);
  // The carried fraction is single precision: the last tenth may fall short of a point.
  EXPECT_NEAR(first.score(), score + 501, 1);
}

TEST_F(BBHGamePlayerTest, DisplaysShowTheNumbersAndMetersShareTheLongerStreaksScale) {
  BBHGame& game = play(someNotes(), {.players = 2, .challenge = true});
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> note = noteAt(game, 0, 5.0);
  auto score = makeRef<NumberDisplayDouble>(), streak = makeRef<NumberDisplayDouble>(),
       multiplier = makeRef<NumberDisplayDouble>();
  auto bright = makeRef<MeterDouble>(), dim = makeRef<MeterDouble>(), challenge = makeRef<MeterDouble>();
  first.setScoreDisplay(score);
  first.setStreakDisplay(streak);
  first.setMultiplierDisplay(multiplier);
  first.setBrightStreakMeter(bright);
  first.setDimStreakMeter(dim);
  first.setChallengeMeter(challenge);
  hit(first, *note, 3);
  first.tapMissed(note.get());
  hit(first, *note, 1);
  hit(first, *note, 3);
  EXPECT_EQ(score->numbers, (std::vector<int32_t>{150, 300, 450, 420, 570, 720, 870, 1020}));
  EXPECT_EQ(streak->numbers, (std::vector<int32_t>{1, 2, 3, 0, 1, 2, 3, 4}));
  EXPECT_EQ(multiplier->numbers, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(bright->portions, (std::vector<float>{1, 1, 1, 0, 1.0f / 3, 2.0f / 3, 1, 1}));
  EXPECT_EQ(dim->portions, (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 0.75f}));
  // Every score change reaches the challenge meter, with the player's number.
  ASSERT_EQ(challenge->scores.size(), 8u);
  EXPECT_EQ(challenge->scores[3], (std::pair<int32_t, int32_t>{420, 0}));
}

TEST_F(BBHGamePlayerTest, WithoutShakesShakeLanesClaimNothingAndLanesTakeNotesByColumnIndex) {
  struct Case {
    const char* name;
    bool shakesDisabled;
    int laneOf74, laneOf75, laneOf61;  // -1: no lane
  };
  const Case cases[] = {{"shakes", false, 3, -1, -1}, {"no shakes", true, 1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = play({{74, 5.0}, {75, 5.0}, {61, 5.0}}, {.shakesDisabled = c.shakesDisabled});
    auto laneOf = [&](int pitch) {
      for (size_t i = 0; i < 4; ++i) {
        for (const id& object : *lane(game, i)->taps()) {
          if (castRef<BBHTap>(object)->note() == pitch) return int(i);
        }
      }
      return -1;
    };
    EXPECT_EQ(laneOf(74), c.laneOf74);
    EXPECT_EQ(laneOf(75), c.laneOf75);
    EXPECT_EQ(laneOf(61), c.laneOf61);
  }
}

TEST_F(BBHGamePlayerTest, ResultsCountEveryNoteAndRateInSixtyFourBits) {
  // Four notes for the lanes and one (note 70) that no lane claims.
  BBHGame& game = play({{60, 5.0}, {62, 5.0}, {64, 5.0}, {60, 5.5}, {70, 5.0}});
  BBHGamePlayer& first = player(game, 0);
  EXPECT_EQ(first.maximumPossibleScore(), 0);
  EXPECT_EQ(first.perfectionRating(), 0);
  frameAt(game, 4.9);
  hit(first, *noteAt(game, 0, 5.0), 2);
  // Three notes are touchable: 3 × 8 × 150.
  EXPECT_EQ(first.maximumPossibleScore(), 3600);
  EXPECT_EQ(first.perfectionRating(), 300 * 1000 / 3600);
  EXPECT_EQ(first.hitPercentage(), 2.0f / 5.0f);
  first.setScore(3'000'000);
  EXPECT_EQ(first.perfectionRating(), 833'333);
  first.setScore(-45);
  EXPECT_EQ(first.perfectionRating(), -12);
  // The controller reports them for progress and awards.
  const BBHFinishedPlayerResult result = controllerOf(game).firstPlayerResult();
  EXPECT_EQ(result.totalHit, 2);
  EXPECT_EQ(result.bestStreak, 2);
  EXPECT_EQ(result.hitFraction, 0.4f);
  EXPECT_EQ(result.numberOfNotes, 5);

  // A player without notes has hit nothing at all, not NaN.
  const auto empty = makeRef<BBHGamePlayer>(id(&controllerOf(game)));
  EXPECT_EQ(empty->hitPercentage(), 0.0f);
  empty->setTaps(NSMutableArray::array());
  EXPECT_EQ(empty->hitPercentage(), 0.0f);
}
