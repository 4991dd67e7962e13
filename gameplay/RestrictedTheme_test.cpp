// A downloaded song's theme script run through the real game path, as a hostile theme author
// would write it: each attack is refused, stopped (the game goes on with the default theme), or
// runs without harm.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/testing/TestFiles.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIScreen.h"
#include "songs/BBHThemeCenter.h"
#include "songs/LuaCore/BBHLuaContext.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

// Sets up a bundled BBHPlatter theme whose setupGame sets the global "bundled" to 'yes', and lets
// a test start a song that carries a theme of its own. Reading that global afterwards tells
// whether the bundled script ran.
class RestrictedThemeTest : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    writeFile(std::filesystem::path(bundle_) / "game_defaults.cfg", "");
    writeFile(std::filesystem::path(bundle_) / "Themes/BBHPlatter.bbhTheme/Info.plist", kEmptyInfo);
    writeFile(std::filesystem::path(bundle_) / "Themes/BBHPlatter.bbhTheme/theme.cfg",
              "function setupGame() bundled = 'yes' end\n");
    // Dropped once the files are written, so that a center made from here on finds this test's
    // themes and not those of an earlier test.
    BBHThemeCenter::resetSharedCenters();
  }
  void TearDown() override {
    // Null when the test has already torn its game down, as the loop below does after each case.
    if (controller) controller->teardownGame();
    BBHThemeCenter::resetSharedCenters();
    SongPackageFixture::TearDown();
  }

  // A game of a downloaded song whose own theme has this script.
  BBHGame& gameWithTheme(const std::string& script) {
    std::string path = writePackage(documentsTracks(), "song", infoWithLevels("Song", {1, 2}),
                                    NSDictionary::dictionaryWithEntries({{1, chart(120, {3})}, {2, chart(120, {3})}}));
    // The theme goes into the package before the track is created from that folder.
    writeFile(std::filesystem::path(path) / "default.bbhTheme/Info.plist", kEmptyInfo);
    writeFile(std::filesystem::path(path) / "default.bbhTheme/theme.cfg", script);
    controller = makeRef<BBHGameController>();
    controller->view()->setFrame(UIScreen::mainScreen()->bounds());
    auto settings = NSMutableDictionary::dictionary();
    settings->setObjectForKey(BBHTrack::createWithContentsOfDirectory(path), kBBHGameTrack);
    settings->setObjectForKey(NSNumber::numberWithInt(2), kBBHGameDifficultyLevel);
    settings->setObjectForKey(NSNumber::numberWithInt(1), kBBHGameNumberOfPlayers);
    // Runs the theme's setupGame, so whatever the script logs or changes has happened when this
    // returns.
    controller->setupGameWithSettings(settings);
    // The game belongs to the controller, so the reference is good only until the controller is
    // torn down or replaced.
    return *controller->game();
  }

  // Gives the value's description as text, so the checks can compare strings; an unset global
  // reads as "nil".
  static std::string global(BBHGame& game, std::string_view name) {
    id value = game.luaContext()->valueForKey(name);
    return value ? value->description() : "nil";
  }

  Ref<BBHGameController> controller;
};

TEST_F(RestrictedThemeTest, AttacksAreRefusedStoppedOrRunSafely) {
  // Safe and Refused both keep the song's own theme, and Refused also expects a log line. Stopped
  // expects a log line and the bundled theme in its place.
  enum class Outcome { Safe, Refused, Stopped };
  struct Case {
    const char* attack;
    const char* setup;  // the body of setupGame
    Outcome outcome;
    const char* logged;  // a line the log must hold
  } cases[] = {
      {"a forged object", "seen = tostring(('').description(setmetatable({}, {__lua_objc_id = game})))", Outcome::Safe,
       nullptr},
      {"the game's address", "seen = tostring(game)", Outcome::Safe, nullptr},
      {"an endless loop", "while true do end", Outcome::Stopped,
       "Script 'default' stopped: past its instruction budget of 10000000 per call"},
      {"memory without end", "local s = 'x' while true do s = s .. s end", Outcome::Stopped,
       "Script 'default' stopped: past its memory limit of 64 MiB"},
      {"a pattern that backtracks without end",
       "seen = select(2, pcall(string.find, string.rep('a', 40), string.rep('a*', 30) .. 'b'))", Outcome::Stopped,
       "Script 'default' stopped: past its instruction budget of 10000000 per call"},
      {"cutting the game's link to its controller", "game.gameController = 5", Outcome::Refused,
       "Attempt to set a read only property! BBHGame.gameController"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attack);
    // Opened before the game is made, because the script already runs during setup.
    NSLogCapture log;
    BBHGame& game = gameWithTheme(std::string("function setupGame() ") + c.setup + " end\n");
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged));
    }
    const bool stopped = c.outcome == Outcome::Stopped;
    // The endless loop must end with "BBHPlatter" here and "yes" below; the read-only assignment
    // must end with "default" and "nil".
    EXPECT_EQ(BBHThemeCenter::currentCenter()->theme()->uniqueID()->utf8(), stopped ? "BBHPlatter" : "default");
    // Confirms that the bundled script really ran after a stop, not just that its theme was
    // selected.
    EXPECT_EQ(global(game, "bundled"), stopped ? "yes" : "nil");
    // Checked for each case, though only the assignment to game.gameController aims at this link.
    EXPECT_EQ(game.gameController().get(), controller.get());
    if (c.outcome == Outcome::Safe) {
      const std::string seen = global(game, "seen");
      // A "0x" in the text would mean that the description shows a memory address to the script.
      EXPECT_EQ(seen.find("0x"), std::string::npos) << seen;
    }
    // Ends this case's game before the next one writes to the same song folder. Clearing the
    // pointer keeps TearDown from tearing the game down twice.
    controller->teardownGame();
    controller = nullptr;
  }
}

}  // namespace
