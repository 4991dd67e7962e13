// What the game gives its theme script and takes from it: the script text and its fingerprint,
// the entry functions, the event calls, the feedback settings and the bundled theme.

#include "gameplay/BBHGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/testing/ScriptFixture.h"
#include "gameplay/testing/TestFiles.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "songs/BBHThemeCenter.h"

// The expected values are fixed text and not computed here, so a change in how the two parts are
// joined, even by a line break, fails the test. The rows differ from the first by a single byte or
// by a whole missing part.
TEST_F(BBHGameScriptTest, FingerprintIsTheMd5OfExactlyTheJoinedText) {
  struct Case {
    const char* name;
    std::string defaults;
    std::string theme;
    const char* fingerprint;  // the MD5 of the joined text
    bool hasTheme = true;     // else no theme.cfg
  };
  const std::string defaults = "a = 1\n";
  const std::string theme = "b = 2";
  const Case cases[] = {
      {"both parts", defaults, theme, "41dfe5766c15837f3e57563732551e9a"},
      {"one byte more in the bundle part", defaults + " ", theme, "54a35f632e0862bf740ded7b79d9db84"},
      {"one byte changed in the theme part", defaults, "b = 3", "95d27be75656601d24c839659ffd6e5f"},
      {"no theme.cfg", defaults, "", "9358f2568f3316fe7e78a4fa7707c414", false},
  };
  std::set<std::string> fingerprints;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeScripts(c.defaults, c.theme);
    // The scripts are written first and the theme's file is then deleted, so this row covers a
    // file that is absent and not one that is merely empty.
    if (!c.hasTheme) std::filesystem::remove(themeFolder() / "theme.cfg");
    // makeGameOfKind takes no theme text, so the game reads the files just written for this row.
    BBHGame& game = makeGameOfKind({});
    EXPECT_EQ(game.scriptHash()->utf8(), c.fingerprint);
    // The controller must report the same fingerprint as the game it runs.
    EXPECT_EQ(controller->fingerprint()->utf8(), game.scriptHash()->utf8());
    fingerprints.insert(game.scriptHash()->utf8());
  }
  // A set drops duplicates, so its size equals the number of rows only if no two texts share a
  // fingerprint.
  EXPECT_EQ(fingerprints.size(), std::size(cases));
}

// Level 0 has a kids entry function as well as setupGame. "kids@1,game@2" shows the text run once
// before each of them, with order and runs surviving in between. At level 1 only setupGame is
// called, after a single run. A script's top-level code must therefore bear being run twice.
TEST_F(BBHGameScriptTest, EveryEntryFunctionRunsAfterTheWholeTextAgain) {
  const std::string theme = "function setupGame() order = order .. \"game@\" .. runs .. \",\" end\n";
  EXPECT_EQ(global(makeGame(theme, {.level = 0}), "order"), "kids@1,game@2,");
  EXPECT_EQ(global(makeGame(theme, {.level = 1}), "order"), "game@1,");
}

TEST_F(BBHGameScriptTest, MissingEventFunctionIsLoggedAndTheGameGoesOn) {
  BBHGame& game = makeGame("function later() done = \"yes\" end\n");
  // Capturing begins after the game is made, so the single line counted below belongs to finish()
  // and not to setup.
  NSLogCapture log;
  game.finish();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("playerCompletedGame"), std::string::npos);
  // Calling another function afterwards shows that the failed call left the Lua state usable.
  call(game, "later");
  EXPECT_EQ(global(game, "done"), "yes");
}

// A number, a list and a string follow the good table. Each must be ignored without clearing what
// was set before; if the list { 0, 1, 0 } were taken as a color, the light would no longer be red.
TEST_F(BBHGameScriptTest, FeedbackSettingsTakeOnlyADictionary) {
  BBHGame& game = makeGame(R"lua(
function setupGame()
  game:setFeedbackSettings({ backgroundLightColor = { 1, 0, 0 }, backgroundSpritePath = "Game/Light" })
  game:setFeedbackSettings(5)
  game:setFeedbackSettings({ 0, 1, 0 })
  game:setFeedbackSettings("green")
end
)lua");
  ASSERT_TRUE(game.feedbackSettings());
  EXPECT_EQ(castRef<NSString>(game.feedbackSettings()->objectForKey("backgroundSpritePath"))->utf8(), "Game/Light");
  // Script colors run from 0 to 1 and are kept as bytes, so 1 becomes 255.
  EXPECT_EQ(game.lightColor().r, 255);
  EXPECT_EQ(game.lightColor().g, 0);
}

TEST_F(BBHGameScriptTest, ThemeOfADownloadedSongSetsUpThePlayers) {
  writeFile(std::filesystem::path(trackPath) / "default.bbhTheme/Info.plist", kEmptyInfo);
  writeFile(std::filesystem::path(trackPath) / "default.bbhTheme/theme.cfg",
            "function setupGame() game.players[0]:setGlowPositionFromArray({ 1, 2, 3 }) end\n");
  // The track is made again once the theme is in its folder. The bundled theme gets empty text
  // below, so the glow position can only come from the song's own theme.
  track = BBHTrack::createWithContentsOfDirectory(trackPath);
  NSLogCapture log;
  BBHGame& game = makeGame("");
  EXPECT_EQ(BBHThemeCenter::currentCenter()->theme()->uniqueID()->utf8(), "default");
  EXPECT_FLOAT_EQ(player(game, 0).glowPosition().z, 3.0f);
  EXPECT_TRUE(log.lines().empty());
}

// The scene returned by addScene is used in the same statement, and the path is looked up without
// an update, so a downloaded theme too must get its scene attached at once.
TEST_F(BBHGameScriptTest, ThemeOfADownloadedSongBuildsItsScene) {
  writeFile(std::filesystem::path(trackPath) / "default.bbhTheme/Info.plist", kEmptyInfo);
  writeFile(std::filesystem::path(trackPath) / "default.bbhTheme/theme.cfg",
            "function setupGame() game:addScene({ name = 'Game' }):setAlpha(0.5) end\n");
  track = BBHTrack::createWithContentsOfDirectory(trackPath);
  NSLogCapture log;
  BBHGame& game = makeGame("");
  Ref<BBHGameEntity> scene = game.childAtPath("Game");
  ASSERT_TRUE(scene);
  EXPECT_FLOAT_EQ(scene->alpha(), 0.5f);
  EXPECT_TRUE(log.lines().empty());
}

// A mapped call whose script empties the entity the call lives in, and so removes the call
// itself while it fires; the same for a theme of a downloaded song.
TEST_F(BBHGameScriptTest, ScriptThatCullsTheEntityItRunsInLeavesTheCallToFinish) {
  // The flag is set after the cull, as the last statement. It stays unset if the callback breaks
  // off when its own entity is removed.
  constexpr char kCleanUp[] = R"lua(
function setupGame() game:mapNoteToFunction({ note = 36, callback = "cleanUp" }) end
function cleanUp(note)
  local drivers = game.rootGameDriverEntity
  drivers:removeAllChildren()
  drivers:cullDeadChildren()
  cleaned = "yes"
end
)lua";
  // The bundled case has to come first. The downloaded case puts a theme into the track's folder
  // and replaces the track, and a pass after it would pick that theme up.
  for (const bool downloaded : {false, true}) {
    SCOPED_TRACE(downloaded ? "downloaded theme" : "bundled theme");
    if (downloaded) {
      writeFile(std::filesystem::path(trackPath) / "default.bbhTheme/Info.plist", kEmptyInfo);
      writeFile(std::filesystem::path(trackPath) / "default.bbhTheme/theme.cfg", kCleanUp);
      track = BBHTrack::createWithContentsOfDirectory(trackPath);
    }
    NSLogCapture log;
    BBHGame& game = makeGame(downloaded ? "" : kCleanUp);
    EXPECT_EQ(BBHThemeCenter::currentCenter()->theme()->uniqueID()->utf8(), downloaded ? "default" : "BBHPlatter");
    const Ref<BBHGameEntity> drivers = game.rootGameDriverEntity();
    // The first frame brings the mapped call into the tree, where it is the one child of the
    // drivers. The frame at 0.5 is the one in which it fires.
    game.updateWithTimeDeltaTime(0.1, 0.1);
    ASSERT_EQ(drivers->children().size(), 1u);
    // Held weakly, so that the test does not itself keep the call alive and the check for its
    // release below means something.
    const Weak<BBHGameEntity> call(drivers->children()[0]);
    game.updateWithTimeDeltaTime(0.5, 0.4);
    EXPECT_EQ(global(game, "cleaned"), "yes");
    EXPECT_TRUE(drivers->children().empty());
    // The call may outlive its removal only while it is firing; once the frame is over nothing may
    // hold it.
    EXPECT_FALSE(call.lock());
    EXPECT_TRUE(log.lines().empty());
  }
}

// A script that tears the game down from inside a frame: the walk of the tree ends first.
TEST_F(BBHGameScriptTest, ScriptThatTearsTheGameDownFromAMappedCall) {
  BBHGame& game = makeGame(R"lua(
function setupGame() game:mapNoteToFunction({ note = 36, callback = "quit" }) end
function quit(note) game:teardown() end
)lua");
  // The test holds the game itself, because teardown may drop other owners and the checks below
  // still read from it.
  const Ref<BBHGame> kept(&game);
  game.updateWithTimeDeltaTime(0.1, 0.1);
  game.updateWithTimeDeltaTime(0.5, 0.4);
  // After teardown the children, the Lua context and the players are gone, although the order came
  // from a Lua function that was still running inside update.
  EXPECT_TRUE(kept->children().empty());
  EXPECT_FALSE(kept->luaContext());
  EXPECT_FALSE(kept->players());
}

// ---- the bundled theme ----

namespace {

// Runs the theme in the resources folder in place of script text written by a test. play() takes
// one game from setup to finish and checks the feedback switches on the way; the tests below call
// it for each kind of game and then look at the tree it leaves.
class BundledThemeGameTest : public BBHGameScriptTest {
 protected:
  void SetUp() override {
    BBHGameScriptTest::SetUp();
    const char* source = std::getenv("BOPBOP_SOURCE_DIR");
    // The path is changed after the base SetUp and before the centers are reset, so that the
    // centers made next look in the real resources. Without the environment variable the folder is
    // sought under the working directory.
    NSBundle::setMainBundlePath(std::string(source ? source : ".") + "/resources");
    BBHThemeCenter::resetSharedCenters();
  }
  // A few frames, a streak, the 8x mode and a miss that ends it, and the end of the game: every
  // entity the theme asks for is made, and nothing is logged.
  BBHGame& play(const Kind& kind) {
    // Capturing starts before the game is made, so script errors during setup count too.
    NSLogCapture log;
    BBHGame& game = makeGameOfKind(kind);
    const id first = game.players()->objectAtIndex(0);
    for (double t = 0.1; t < 1.0; t += 0.1) game.updateWithTimeDeltaTime(t, 0.1);
    game.callFunctionArguments("playerReachedStreakOf10", NSArray::arrayWithObject(first));
    // The event functions are called directly, with the arguments in the order the script receives
    // them, so no taps have to be simulated to reach the 8x mode.
    game.callFunctionArguments("playerReachedScoreMultiplier", NSArray::arrayWithVector({first, NSNumber::numberWithInt(8)}));
    // The 8x mode switches quasar feedback on except when two people share the screen. A challenge
    // also has two players but only one person, so it expects true, while { players = 2 } alone
    // expects false.
    EXPECT_EQ(game.useQuasarFeedback(), !(kind.players == 2 && !kind.challenge));
    // NSNull fills the second place because an array cannot hold nil.
    game.callFunctionArguments("playerMissedTap", NSArray::arrayWithVector({first, NSNull::null(), NSNumber::numberWithInt(12)}));
    EXPECT_FALSE(game.useQuasarFeedback());
    for (double t = 1.0; t < 2.0; t += 0.1) game.updateWithTimeDeltaTime(t, 0.1);
    game.finish();
    // Compared with an empty vector, and not tested with empty(), so that a failure prints the
    // lines that were logged.
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
    EXPECT_TRUE(game.childAtPath("Game"));
    EXPECT_TRUE(game.feedbackSettings());
    EXPECT_TRUE(game.useDefaultFeedback());
    return game;
  }
};

// Only the third entry puts two people on one screen; the challenge has two players as well and is
// told apart by its flag.
const Kind kKindsOfGame[] = {{}, {.level = 0}, {.players = 2}, {.players = 2, .challenge = true}, {.live = true}};

// Whatever entity classes have arrived so far, none stood in for.
class BundledThemeAloneTest : public BundledThemeGameTest {
 protected:
  // Set in the constructor because the test framework runs that before SetUp, so the choice is
  // already made when the fixture is prepared.
  BundledThemeAloneTest() { standIns = false; }
};

// The checks are those inside play(); a class that is missing would show up there as a log line.
TEST_F(BundledThemeAloneTest, EveryKindOfGameBuildsWithoutScriptErrors) {
  for (const Kind& kind : kKindsOfGame) {
    SCOPED_TRACE(describe(kind));
    play(kind);
  }
}

TEST_F(BundledThemeGameTest, EveryKindOfGameBuildsTheScenePartsTheGameLooksFor) {
  for (const Kind& kind : kKindsOfGame) {
    SCOPED_TRACE(describe(kind));
    BBHGame& game = play(kind);
    for (const char* path : {"Game/Background/BackgroundSprite", "Game/Background/DiscoLights", "Game/Background/People",
                             "Game/Columns/Paths", "Game/FeedbackLayer", "Game/Score", "screen_intro/Foreground"}) {
      EXPECT_TRUE(game.childAtPath(path)) << path;
    }
    const bool twoPeople = kind.players == 2 && !kind.challenge;
    // Two people get three lanes each so that both fit the screen; a lone player keeps four, also
    // in a challenge.
    EXPECT_EQ(player(game, 0).columns()->count(), twoPeople ? 3u : 4u);
    EXPECT_TRUE(player(game, 0).scoreDisplay());
    // Each player on the screen has both streak meters; a challenge's opponent has none.
    for (NSUInteger index = 0; index < (twoPeople ? 2u : 1u); ++index) {
      EXPECT_TRUE(player(game, index).brightStreakMeter()) << index;
      EXPECT_TRUE(player(game, index).dimStreakMeter()) << index;
    }
    // Compared with the flag and not just tested for presence, so a meter or rank display that
    // appears in the wrong kind of game fails as well.
    EXPECT_EQ(player(game, 0).challengeMeter() != nullptr, kind.challenge);
    EXPECT_EQ(player(game, 0).liveRankDisplay() != nullptr, kind.live);
  }
}

}  // namespace
