// The game session: setup from the settings, the bonus mode and the teardown.

#include "gameplay/BBHGame.h"

#include <gtest/gtest.h>

#include "gameplay/BBHAutomatedGamePlayer.h"
#include "gameplay/BBHGameplayRecording.h"
#include "gameplay/BBHLivePlayMonitor.h"
#include "gameplay/BBHRecordableGamePlayer.h"
#include "gameplay/testing/SessionFixture.h"
#include "platform/foundation/GameRandom.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSNull.h"
#include "scene/BBHShader.h"
#include "scene/BBHSprite.h"
#include "songs/BBHTheme.h"
#include "songs/BBHThemeCenter.h"

// The level theme needs a song that has one, and gives way to the default in live games, in games
// of two people and on the kids level of a level-1 boss song. The first and sixth cases share a
// song and differ only in level, which shows that the boss rule belongs to the kids level.
TEST_F(BBHGameTest, ThemeChoiceFollowsItsOrder) {
  struct Case {
    const char* name;
    Settings settings;
    Song song;
    bool levelTheme;
  };
  const Case cases[] = {
      {"kids level of a level-1 boss song", {.level = 0}, {.bossAtLevelOne = true, .hasLevelTheme = true}, false},
      {"kids level of another song", {.level = 0}, {.hasLevelTheme = true}, true},
      {"two people", {.players = 2}, {.hasLevelTheme = true}, false},
      {"challenge", {.players = 2, .challenge = true}, {.hasLevelTheme = true}, true},
      {"live", {.live = true}, {.hasLevelTheme = true}, false},
      {"level theme", {}, {.bossAtLevelOne = true, .hasLevelTheme = true}, true},
      {"no level theme", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaced before the game is made, because setup reads the song's theme from it.
    track = makeTrack(c.song);
    BBHGame& game = makeGame(c.settings);
    // The word default means opposite things in these two checks: it is the id of the theme in
    // force when the level theme wins, but the script's own value when it does not.
    EXPECT_EQ(BBHThemeCenter::currentCenter()->theme()->uniqueID()->utf8(), c.levelTheme ? "default" : "BBHPlatter");
    EXPECT_EQ(script(game, "theme"), c.levelTheme ? "level" : "default");
    // Level 0 runs the kids part ahead of the game part; other levels run the game part alone.
    EXPECT_EQ(script(game, "calls"), c.settings.level == 0 ? "kids,game," : "game,");
    EXPECT_EQ(track->selectedDifficultyLevel()->intValue(), c.settings.level);
  }
}

TEST_F(BBHGameTest, ScriptIsTheBundlePartThenTheThemePartFingerprinted) {
  BBHGame& game = makeGame();
  // md5 of kDefaults followed directly by kDefaultThemeScript.
  EXPECT_EQ(game.scriptHash()->utf8(), "c17d9e9c5b94c1d35de85559d76caafe");
  // The controller reports the same fingerprint as the game, so either can identify the script
  // that was played.
  EXPECT_EQ(controllerOf(game).fingerprint()->utf8(), game.scriptHash()->utf8());
  EXPECT_DOUBLE_EQ(game.tapAndHoldThresholdDuration(), 0.2);
  EXPECT_FLOAT_EQ(game.defaultTapHitRadius(), 90.0f);
}

TEST_F(BBHGameTest, EveryPlayerGetsNotesOfItsOwnAndTheScriptCallsJoinOneRoot) {
  BBHGame& game = makeGame({.players = 2});
  const auto& first = player(game, 0).taps();
  const auto& second = player(game, 1).taps();
  ASSERT_EQ(first->count(), 3u);
  ASSERT_EQ(second->count(), 3u);
  // Separate arrays are not enough: the notes inside must differ too, or one player's hit would
  // change the other's note.
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(first->objectAtIndex(0).get(), second->objectAtIndex(0).get());
  // One entity from each of the two instruments, under a root that joins the game at its update.
  game.attachNewChildren();
  // Children wait in a queue until their parent attaches them, so the game takes in the root first
  // and the root then takes in its two entities.
  game.rootGameDriverEntity()->attachNewChildren();
  EXPECT_EQ(game.rootGameDriverEntity()->children().size(), 2u);
  EXPECT_EQ(game.rootGameDriverEntity()->parent().get(), &game);
}

TEST_F(BBHGameTest, TwoPeopleShareTheScreenAroundAPauseBand) {
  BBHGame& game = makeGame({.players = 2});
  EXPECT_TRUE(game.shakesDisabled());
  EXPECT_EQ(viewOf(game).gameControlsRect(), CGRectMake(0, 200, 320, 80));
  ASSERT_EQ(game.players()->count(), 2u);
  // Compares the exact class, so a player of a recording or automated subclass would fail here.
  EXPECT_EQ(player(game, 0).objectClass(), BBHGamePlayer::staticClass());
  EXPECT_EQ(player(game, 1).objectClass(), BBHGamePlayer::staticClass());
  EXPECT_EQ(player(game, 0).touchRect(), CGRectMake(0, 280, 320, 200));
  // Ends at 199 while the pause band starts at 200, so a touch in that one-point strip belongs to
  // neither.
  EXPECT_EQ(player(game, 1).touchRect(), CGRectMake(0, 0, 320, 199));
  EXPECT_EQ(player(game, 0).playerNumber(), 0);
  EXPECT_EQ(player(game, 1).playerNumber(), 1);
  EXPECT_EQ(viewOf(game).players, (std::vector<BBHGamePlayer*>{&player(game, 0), &player(game, 1)}));
}

TEST_F(BBHGameTest, AGivenSeedReplacesTheClockSoTheGameDrawsTheSameNumbers) {
  std::vector<int32_t> draws[2];
  for (std::vector<int32_t>& drawn : draws) {
    // Above the signed 32-bit maximum of 2147483647 but within the unsigned range, so a signed
    // conversion on the way would show up in the check below.
    BBHGame& game = makeGame({.seed = 4000000000});
    EXPECT_EQ(game.randomSeed(), 4000000000u);
    // Drawn after setup, so equal sequences also mean that both setups used up the same count of
    // random numbers.
    for (int i = 0; i < 4; ++i) drawn.push_back(game_random::next());
  }
  EXPECT_EQ(draws[0], draws[1]);
}

TEST_F(BBHGameTest, ShakesFollowTheSettingOutsideTwoPeopleGames) {
  EXPECT_FALSE(makeGame({}).shakesDisabled());
  EXPECT_TRUE(makeGame({.shakesDisabled = true}).shakesDisabled());
  // A challenge has two players but one person at the screen, so it follows the setting as a
  // one-player game does.
  EXPECT_FALSE(makeGame({.players = 2, .challenge = true}).shakesDisabled());
}

TEST_F(BBHGameTest, OnePlayerIsRecordedBelowTheTopPauseArea) {
  BBHGame& game = makeGame();
  // The pause area ends at 280, where the player's rectangle starts. A far edge is not contained,
  // so the two meet without sharing a point.
  EXPECT_EQ(viewOf(game).gameControlsRect(), CGRectMake(0, 0, 320, 280));
  ASSERT_EQ(game.players()->count(), 1u);
  EXPECT_EQ(player(game, 0).objectClass(), BBHRecordableGamePlayer::staticClass());
  EXPECT_EQ(player(game, 0).touchRect(), CGRectMake(0, 280, 320, 200));
}

TEST_F(BBHGameTest, ChallengeKeepsTheOnePlayerLayoutAndGivesTheOpponentNoTouches) {
  BBHGame& game = makeGame({.players = 2, .challenge = true});
  EXPECT_EQ(viewOf(game).gameControlsRect(), CGRectMake(0, 0, 320, 280));
  ASSERT_EQ(game.players()->count(), 2u);
  EXPECT_EQ(player(game, 0).objectClass(), BBHRecordableGamePlayer::staticClass());
  EXPECT_EQ(player(game, 0).touchRect(), CGRectMake(0, 280, 320, 200));
  auto& opponent = static_cast<BBHAutomatedGamePlayer&>(player(game, 1));
  EXPECT_EQ(opponent.objectClass(), BBHAutomatedGamePlayer::staticClass());
  // A rectangle without height contains no point, so no touch can ever reach the opponent.
  EXPECT_EQ(opponent.touchRect().height(), 0);
  const auto recording = castRef<BBHGameplayRecording>(opponent.recording());
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->finalScore(), kChallengeScore);
}

// The recording came over the network: an archive that builds anything but a recording is refused.
TEST_F(BBHGameTest, AChallengeRecordingOfOtherClassesReplaysNothing) {
  auto foreign = NSMutableDictionary::dictionary();
  // Uses a key that a recording might plausibly have, so the refusal has to come from the class of
  // the root object and not from a missing entry.
  foreign->setObjectForKey(NSNumber::numberWithInt(1), makeRef<NSString>("scoreEvents"));
  BBHGame& game = makeGame({.players = 2, .challenge = true, .challengeArchive = NSKeyedArchiver::archivedDataWithRootObject(foreign)});
  auto& opponent = static_cast<BBHAutomatedGamePlayer&>(player(game, 1));
  const auto recording = castRef<BBHGameplayRecording>(opponent.recording());
  // The opponent still gets a recording, an empty one, so code that replays it has an object to
  // work with.
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->scoreEvents()->count(), 0u);
  EXPECT_EQ(recording->finalScore(), 0);
}

TEST_F(BBHGameTest, LiveGamesGetAMonitor) {
  BBHGame& game = makeGame({.live = true});
  // The monitor is queued at setup and appears among the children only after this call.
  game.attachNewChildren();
  int monitors = 0;
  for (const auto& child : game.children()) monitors += child->objectClass() == BBHLivePlayMonitor::staticClass();
  EXPECT_EQ(monitors, 1);
}

TEST_F(BBHGameTest, BonusModeActsWithOnePlayerOrInAChallenge) {
  // Runs the same steps for each kind of game; with two people at the screen every bonus effect
  // must be absent.
  for (const PlayerCountCase& c : kPlayerCounts) {
    SCOPED_TRACE(c.name);
    const bool acts = !c.twoPeople;
    BBHGame& game = makeGame(c.kind);
    controllerOf(game).enterHavocMode();
    EXPECT_EQ(game.havocMode(), acts);
    frameAt(game, 1.0);
    EXPECT_EQ(viewOf(game).havocPercentages, acts ? std::vector<float>{1.0f} : std::vector<float>{});
    // A multiplier has to be in force, since a streak that ends without one causes no shake.
    player(game, 0).setScoreMultiplier(2);
    game.playerDidEndStreak(&player(game, 0), 12);
    EXPECT_FALSE(game.havocMode());
    EXPECT_EQ(viewOf(game).shakes.size(), acts ? 1u : 0u);
    // Guards the index: with two people the list of shakes is empty.
    if (acts) {
      EXPECT_FLOAT_EQ(viewOf(game).shakes[0].x, 5.0f);
    }
  }
}

TEST_F(BBHGameTest, BonusModeSwapsTheLanePathsShader) {
  // Both shaders are fetched by name up front, and the checks below compare identity, so the swap
  // must use these very objects.
  const Ref<BBHShader> paths = BBHShader::shaderWithSettings(NSDictionary::dictionaryWithEntries({{"name", "paths"}}));
  const Ref<BBHShader> havoc = BBHShader::shaderWithSettings(NSDictionary::dictionaryWithEntries({{"name", "paths_havoc"}}));
  for (const PlayerCountCase& c : kPlayerCounts) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame(c.kind);
    const Ref<BBHGameEntity> columns = addPath(game, "Game/Columns");
    const auto sprite = makeRef<BBHSprite>(game.gameController(), paths, vec3_s{160, 240, 0});
    sprite->setName(NSString::stringWithUTF8String("Paths"));
    columns->addChild(sprite);
    // Attaches the sprite at once, so it is part of the tree before the bonus mode starts.
    columns->attachNewChildren();
    game.enterHavocMode();
    EXPECT_EQ(sprite->shader(), c.twoPeople ? paths : havoc);
    game.exitHavocMode();
    // Holds for each kind of game: either the swap is undone, or it never took place.
    EXPECT_EQ(sprite->shader(), paths);
  }
  BBHShader::clearNamedShaders();
}

TEST_F(BBHGameTest, ScriptSeesTheShaderConstants) {
  // Written before the game is made, since setup runs the script. The tostring calls turn the
  // flags into text, so a missing one would appear as nil in the result.
  writeScripts(kDefaults,
               "constants = table.concat({ AdditiveBlend, NoBlend, tostring(NonLoopingAnimation), tostring(MeshClock),\n"
               "                           tostring(InverseTransform), AlphaProperty }, \",\")\n");
  BBHGame& game = makeGame();
  EXPECT_EQ(script(game, "constants"), "AdditiveBlend,NoBlend,1,1,1,AlphaProperty");
}

TEST_F(BBHGameTest, BrokenStreakWithoutAMultiplierDoesNotShake) {
  BBHGame& game = makeGame();
  game.playerDidEndStreak(&player(game, 0), 3);
  EXPECT_TRUE(viewOf(game).shakes.empty());
}

TEST_F(BBHGameTest, TeardownLeavesTheScriptANullGame) {
  BBHGame& game = makeGame();
  // Keeps the context alive past the teardown, in which the game lets go of its own reference.
  const Ref<BBHLuaContext> context = game.luaContext();
  EXPECT_EQ(context->valueForKey("game").get(), &game);
  controllerOf(game).teardownGame();
  const id global = context->valueForKey("game");
  // Accepts either an absent global or the null object: what matters is that the script can no
  // longer reach the game.
  EXPECT_TRUE(!global || global.get() == NSNull::null().get());
  EXPECT_FALSE(track->instruments());
}

TEST_F(BBHGameTest, TeardownEmptiesTheGame) {
  BBHGame& game = makeGame({.players = 2});
  // A second owner, so the game can still be examined after the controller has torn it down.
  const Ref<BBHGame> kept(&game);
  controllerOf(game).startGame();
  time.runFor(1);
  controllerOf(game).stopGame();
  // Follows a full start, one second of play and a stop, so the teardown meets a game that has
  // really run.
  controllerOf(game).teardownGame();
  EXPECT_TRUE(kept->children().empty());
  EXPECT_FALSE(kept->players());
  EXPECT_FALSE(kept->track());
  EXPECT_FALSE(kept->luaContext());
  EXPECT_FALSE(kept->scriptHash());
  EXPECT_FALSE(kept->setupCompleted());
  EXPECT_EQ(song->calls.back().name, "stop");
}
