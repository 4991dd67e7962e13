#pragma once
// For game tests: the kinds of game a test asks for, the settings dictionary of each, and a
// fixture that sets games up on a full screen in a temporary home with a bundle, a default theme
// and a song package, and tears them all down afterwards.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/testing/ChallengeRecording.h"
#include "gameplay/testing/TestFiles.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIScreen.h"
#include "songs/BBHThemeCenter.h"
#include "songs/testing/SongPackageFixture.h"

// What the starters put in the settings.
struct GameKind {
  int level = 2;
  int players = 1;
  bool challenge = false;
  bool live = false;
  bool shakesDisabled = false;
  Ref<NSData> challengeArchive = nullptr;  // a challenge's recording as received; nil: the friend's usual one
  int64_t seed = -1;                        // the game's random seed; negative: none given
};

// The score of the friend's recording in every challenge.
inline constexpr int32_t kChallengeScore = 1234;

inline Ref<NSMutableDictionary> gameSettings(const Ref<BBHTrack>& track, const GameKind& kind) {
  auto settings = NSMutableDictionary::dictionary();
  settings->setObjectForKey(track, kBBHGameTrack);
  settings->setObjectForKey(NSNumber::numberWithInt(kind.level), kBBHGameDifficultyLevel);
  settings->setObjectForKey(NSNumber::numberWithInt(kind.players), kBBHGameNumberOfPlayers);
  if (kind.challenge) {
    settings->setObjectForKey(kind.challengeArchive ? kind.challengeArchive : archivedChallengeRecording(kChallengeScore),
                              kBBHGameSecondPlayerRecording);
  }
  if (kind.live) settings->setObjectForKey(NSNumber::numberWithBool(true), kBBHGameLiveEnabled);
  if (kind.shakesDisabled) settings->setObjectForKey(NSNumber::numberWithBool(true), kBBHGameShakesDisabled);
  if (kind.seed >= 0) settings->setObjectForKey(NSNumber::numberWithLongLong(kind.seed), kBBHGameRandomSeed);
  return settings;
}

// One player, a challenge and two people: the kinds of game that the rules for two people on one
// device tell apart.
struct PlayerCountCase {
  const char* name;
  GameKind kind;
  bool twoPeople;
};
inline const PlayerCountCase kPlayerCounts[] = {
    {"one player", {}, false},
    {"challenge", {.players = 2, .challenge = true}, false},
    {"two people", {.players = 2}, true},
};

// The base of the tests' instruments: any note at all keeps the instrument in the level.
class GameTestInstrument : public BBHInstrument {
 public:
  Ref<NSMutableArray> taps() const override {
    const auto taps = NSMutableArray::array();
    taps->addObject(makeRef<NSObject>());
    return taps;
  }
  bool isGamePlayDriver() const override { return false; }
};

inline std::string describe(const GameKind& kind) {
  return "level " + std::to_string(kind.level) + ", players " + std::to_string(kind.players) +
         (kind.challenge ? ", challenge" : "") + (kind.live ? ", live" : "") + (kind.shakesDisabled ? ", no shakes" : "");
}

class GameFixture : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    writeFile(themeFolder() / "Info.plist", kEmptyInfo);
    BBHThemeCenter::resetSharedCenters();
  }
  void TearDown() override {
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    tearDownGames();
    BBHThemeCenter::resetSharedCenters();
    SongPackageFixture::TearDown();
  }

  // The bundle's default theme.
  std::filesystem::path themeFolder() const { return std::filesystem::path(bundle_) / "Themes/BBHPlatter.bbhTheme"; }
  void writeScripts(const std::string& defaults, const std::string& theme) {
    writeFile(std::filesystem::path(bundle_) / "game_defaults.cfg", defaults);
    writeFile(themeFolder() / "theme.cfg", theme);
  }

  // The controller's game, set up on a full screen; the controller is kept until the test ends.
  BBHGame& setUpGame(const Ref<BBHGameController>& controller, const GameKind& kind) {
    controller->view()->setFrame(UIScreen::mainScreen()->bounds());
    controllers.push_back(controller);
    controller->setupGameWithSettings(gameSettings(track, kind));
    return *controller->game();
  }
  void tearDownGames() {
    for (const auto& controller : controllers) {
      controller->stopGame();
      controller->teardownGame();
    }
    controllers.clear();
  }

  static BBHGamePlayer& player(const BBHGame& game, NSUInteger index) {
    return static_cast<BBHGamePlayer&>(*game.players()->objectAtIndex(index));
  }
  // A string global of the game's script; "" when there is none.
  static std::string global(const BBHGame& game, std::string_view name) {
    const auto text = game.luaContext()->stringNamed(name);
    return text ? text->utf8() : "";
  }

  VirtualTimeScope time;
  Ref<BBHTrack> track;
  std::vector<Ref<BBHGameController>> controllers;
};
