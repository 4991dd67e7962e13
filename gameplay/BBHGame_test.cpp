#include "gameplay/BBHGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gameplay/BBHAutomatedGamePlayer.h"
#include "gameplay/BBHGameApplicationDelegate.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameView.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHLivePlayMonitor.h"
#include "gameplay/BBHLocalPartyController.h"
#include "gameplay/BBHRecordableGamePlayer.h"
#include "gameplay/testing/TestFiles.h"
#include "gameplay/testing/TestSongPlayer.h"
#include "platform/audio/AudioTestSongs.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIScreen.h"
#include "songs/BBHTheme.h"
#include "songs/BBHThemeCenter.h"
#include "songs/BBHTrack.h"
#include "songs/testing/SongPackageFixture.h"

// ---- doubles of the game's collaborators ----

// The instruments of a song's level: three notes of its own for each player, one script-call
// entity.
class SessionInstrument : public BBHInstrument {
 public:
  // Any note at all keeps the instrument in the level.
  Ref<NSMutableArray> taps() const override {
    const auto taps = NSMutableArray::array();
    taps->addObject(makeRef<NSObject>());
    return taps;
  }
  bool isGamePlayDriver() const override { return false; }
  void writeTapsToArray(const Ref<NSMutableArray>& taps) override {
    for (int i = 0; i < 3; ++i) taps->addObject(makeRef<BBHAttributedObject>());
  }
  Ref<NSArray> gameEntitiesByApplyingEventMappers(const Ref<NSArray>&) override {
    return NSArray::arrayWithObject(makeRef<BBHGameEntity>());
  }
  static id make(const Ref<KBMidiTrack>&) { return makeRef<SessionInstrument>(); }
};

class SessionView : public BBHGameView {
  BOPBOP_CLASS(SessionView, BBHGameView)
  void addPlayer(BBHGamePlayer* player) override { players.push_back(player); }
  void renderViewWithEntities(const Ref<NSArray>&) override { ++renders; }
  void shakeWithForce(vec3_s force) override { shakes.push_back(force); }
  void setHavocModePercentage(float percentage) override { havocPercentages.push_back(percentage); }
  std::vector<BBHGamePlayer*> players;
  int renders = 0;
  std::vector<vec3_s> shakes;
  std::vector<float> havocPercentages;
};

BOPBOP_REGISTER(SessionView) {}

namespace {

class ApplicationDouble : public NSObject, public BBHGameApplicationDelegate {
 public:
  void removeLoadingView(const id&) override { removals.push_back(Clock::shared()->monotonic()); }
  std::vector<double> removals;
};

class PartyDouble : public NSObject, public BBHLocalPartyController {
 public:
  void setGoTargetSelector(const id& target, Selector selector) override {
    goTarget = target;
    goSelector = selector;
  }
  void justSayWhenForSong(const Ref<NSString>& uniqueID) override { song = uniqueID ? uniqueID->utf8() : ""; }
  void go() { goTarget.lock()->performSelector(goSelector); }
  Weak<NSObject> goTarget;
  Selector goSelector;
  std::string song;
};

// The game with the song the test hands it; nil hands it the file player of the track's path.
class SessionGame : public BBHGame {
 public:
  SessionGame(BBHGameController* controller, const Ref<NSDictionary>& settings, Ref<TestSongPlayer> song)
      : BBHGame(controller, settings), song_(std::move(song)) {}

 protected:
  Ref<BBHGameSongPlayer> makeAudioPlayer(const Ref<NSString>& path) override {
    return song_ ? Ref<BBHGameSongPlayer>(song_) : BBHGame::makeAudioPlayer(path);
  }

 private:
  Ref<TestSongPlayer> song_;
};

class SessionController : public BBHGameController {
 public:
  explicit SessionController(Ref<TestSongPlayer> song) : song_(std::move(song)) {}
  Class* gameViewClass() const override { return SessionView::staticClass(); }

 protected:
  Ref<BBHGame> makeGame(const Ref<NSDictionary>& settings) override {
    return makeRef<SessionGame>(this, settings, song_);
  }

 private:
  Ref<TestSongPlayer> song_;
};

class GameOwner : public NSObject, public BBHGameControllerDelegate {
 public:
  void gameDidEndCompleted(BBHGameController* controller, bool) override {
    ++ends;
    controller->stopGame();
  }
  int ends = 0;
};

constexpr char kDefaults[] =
    "calls = calls or \"\"\n"
    "announced = announced or \"\"\n"
    "function setupKidsMode() calls = calls .. \"kids,\" end\n"
    "function setupGame() calls = calls .. \"game,\" end\n"
    "function announceTwoPlayerWinner(second) announced = announced .. \"two:\" .. tostring(second) .. \",\" end\n"
    "function announceChallengeWinner(second) announced = announced .. \"challenge:\" .. tostring(second) .. \",\" end\n"
    "function playerCompletedGame(player) end\n"
    "function playerReachedScoreMultiplier(controller, multiplier) end\n";
constexpr char kDefaultThemeScript[] = "theme = \"default\"\n";


struct Settings {
  int level = 2;
  int players = 1;
  bool challenge = false;
  bool live = false;
  bool shakesDisabled = false;
};

struct Song {
  double tempo = 120;
  bool bossAtLevelOne = false;
  bool hasLevelTheme = false;
};

class BBHGameTest : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    BBHTrackInstrument::setMaker(&SessionInstrument::make);
    const std::filesystem::path bundle(bundle_);
    writeFile(bundle / "game_defaults.cfg", kDefaults);
    writeFile(bundle / "Themes/BBHPlatter.bbhTheme/theme.cfg", kDefaultThemeScript);
    writeFile(bundle / "Themes/BBHPlatter.bbhTheme/Info.plist", kEmptyInfo);
    BBHThemeCenter::resetSharedCenters();
    BBHGameApplicationDelegate::setSharedDelegate(application);
    track = makeTrack({});
  }
  void TearDown() override {
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    for (const auto& controller : controllers) {
      controller->stopGame();
      controller->teardownGame();
    }
    BBHLocalPartyController::setLetsParty(nullptr);
    BBHGameApplicationDelegate::setSharedDelegate(nullptr);
    BBHThemeCenter::resetSharedCenters();
    SongPackageFixture::TearDown();
  }

  // A song package offering levels 1 and 2, each a chart of two tracks.
  Ref<BBHTrack> makeTrack(const Song& song) {
    const std::string id = "song" + std::to_string(++packages);
    const auto info = song.bossAtLevelOne ? infoWithLevels("Paper Lanterns", {1, 2}, {1})
                                          : infoWithLevels("Paper Lanterns", {1, 2});
    const std::string path = writePackage(
        documentsTracks(), id, info,
        NSDictionary::dictionaryWithEntries({{1, chart(song.tempo, {3, 3})}, {2, chart(song.tempo, {3, 3})}}));
    if (song.hasLevelTheme) {
      writeFile(std::filesystem::path(path) / "default.bbhTheme/theme.cfg", "theme = \"level\"\n");
      writeFile(std::filesystem::path(path) / "default.bbhTheme/Info.plist", kEmptyInfo);
    }
    return BBHTrack::createWithContentsOfDirectory(path);
  }

  // A set-up game on a full 320 x 480 view.
  BBHGame& makeGame(const Settings& settings, Ref<TestSongPlayer> songPlayer) {
    auto controller = makeRef<SessionController>(songPlayer);
    controller->setDelegate(owner);
    controller->view()->setFrame(UIScreen::mainScreen()->bounds());
    controllers.push_back(controller);
    auto dictionary = NSMutableDictionary::dictionary();
    dictionary->setObjectForKey(track, kBBHGameTrack);
    dictionary->setObjectForKey(NSNumber::numberWithInt(settings.level), kBBHGameDifficultyLevel);
    dictionary->setObjectForKey(NSNumber::numberWithInt(settings.players), kBBHGameNumberOfPlayers);
    if (settings.challenge) {
      dictionary->setObjectForKey(NSKeyedArchiver::archivedDataWithRootObject(
                                      NSDictionary::dictionaryWithEntries({{"finalScore", 1234}})),
                                  kBBHGameSecondPlayerRecording);
    }
    if (settings.live) dictionary->setObjectForKey(NSNumber::numberWithBool(true), kBBHGameLiveEnabled);
    if (settings.shakesDisabled) dictionary->setObjectForKey(NSNumber::numberWithBool(true), kBBHGameShakesDisabled);
    controller->setupGameWithSettings(dictionary);
    return *controller->game();
  }
  BBHGame& makeGame(const Settings& settings = {}) { return makeGame(settings, song); }

  BBHGameController& controllerOf(const BBHGame& game) {
    for (const auto& controller : controllers) {
      if (controller->game().get() == &game) return *controller;
    }
    throw std::logic_error("no controller");
  }
  SessionView& viewOf(const BBHGame& game) { return static_cast<SessionView&>(*controllerOf(game).gameView()); }
  BBHGamePlayer& player(const BBHGame& game, NSUInteger index) {
    return static_cast<BBHGamePlayer&>(*game.players()->objectAtIndex(index));
  }
  std::string script(BBHGame& game, std::string_view global) {
    const auto text = game.luaContext()->stringNamed(global);
    return text ? text->utf8() : "";
  }
  // One frame at the song time.
  void frameAt(BBHGame& game, double seconds) {
    song->clock = seconds;
    game.tick(nullptr);
  }
  // Named entities along the path, attached at once.
  Ref<BBHGameEntity> addPath(BBHGame& game, std::string_view path) {
    Ref<BBHGameEntity> parent(&game);
    size_t start = 0;
    while (start <= path.size()) {
      const size_t end = std::min(path.find('/', start), path.size());
      const std::string_view name = path.substr(start, end - start);
      Ref<BBHGameEntity> child = parent->childNamed(name);
      if (!child) {
        child = makeRef<BBHGameEntity>();
        child->setName(NSString::stringWithUTF8String(name));
        parent->addChild(child);
        parent->attachNewChildren();
      }
      parent = child;
      start = end + 1;
    }
    return parent;
  }

  VirtualTimeScope time;
  int packages = 0;
  Ref<BBHTrack> track;
  Ref<TestSongPlayer> song = makeRef<TestSongPlayer>();
  Ref<ApplicationDouble> application = makeRef<ApplicationDouble>();
  Ref<GameOwner> owner = makeRef<GameOwner>();
  std::vector<Ref<SessionController>> controllers;
};

// ---- setup ----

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
    track = makeTrack(c.song);
    BBHGame& game = makeGame(c.settings);
    EXPECT_EQ(BBHThemeCenter::currentCenter()->theme()->uniqueID()->utf8(), c.levelTheme ? "default" : "BBHPlatter");
    EXPECT_EQ(script(game, "theme"), c.levelTheme ? "level" : "default");
    EXPECT_EQ(script(game, "calls"), c.settings.level == 0 ? "kids,game," : "game,");
    EXPECT_EQ(track->selectedDifficultyLevel()->intValue(), c.settings.level);
  }
}

TEST_F(BBHGameTest, ScriptIsTheBundlePartThenTheThemePartFingerprinted) {
  BBHGame& game = makeGame();
  // md5 of kDefaults followed directly by kDefaultThemeScript.
  EXPECT_EQ(game.scriptHash()->utf8(), "c17d9e9c5b94c1d35de85559d76caafe");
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
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(first->objectAtIndex(0).get(), second->objectAtIndex(0).get());
  // One entity from each of the two instruments, under a root that joins the game at its update.
  game.attachNewChildren();
  game.rootGameDriverEntity()->attachNewChildren();
  EXPECT_EQ(game.rootGameDriverEntity()->children().size(), 2u);
  EXPECT_EQ(game.rootGameDriverEntity()->parent().get(), &game);
}

TEST_F(BBHGameTest, TwoPeopleShareTheScreenAroundAPauseBand) {
  BBHGame& game = makeGame({.players = 2});
  EXPECT_TRUE(game.shakesDisabled());
  EXPECT_EQ(viewOf(game).gameControlsRect(), CGRectMake(0, 200, 320, 80));
  ASSERT_EQ(game.players()->count(), 2u);
  EXPECT_EQ(player(game, 0).objectClass(), BBHGamePlayer::staticClass());
  EXPECT_EQ(player(game, 1).objectClass(), BBHGamePlayer::staticClass());
  EXPECT_EQ(player(game, 0).touchRect(), CGRectMake(0, 280, 320, 200));
  EXPECT_EQ(player(game, 1).touchRect(), CGRectMake(0, 0, 320, 199));
  EXPECT_EQ(player(game, 0).playerNumber(), 0);
  EXPECT_EQ(player(game, 1).playerNumber(), 1);
  EXPECT_EQ(viewOf(game).players, (std::vector<BBHGamePlayer*>{&player(game, 0), &player(game, 1)}));
}

TEST_F(BBHGameTest, ShakesFollowTheSettingOutsideTwoPeopleGames) {
  EXPECT_FALSE(makeGame({}).shakesDisabled());
  EXPECT_TRUE(makeGame({.shakesDisabled = true}).shakesDisabled());
  EXPECT_FALSE(makeGame({.players = 2, .challenge = true}).shakesDisabled());
}

TEST_F(BBHGameTest, OnePlayerIsRecordedBelowTheTopPauseArea) {
  BBHGame& game = makeGame();
  EXPECT_EQ(viewOf(game).gameControlsRect(), CGRectMake(0, 0, 320, 280));
  ASSERT_EQ(game.players()->count(), 1u);
  EXPECT_EQ(player(game, 0).objectClass(), BBHRecordableGamePlayer::staticClass());
  EXPECT_EQ(player(game, 0).touchRect(), CGRectMake(0, 280, 320, 200));
}

TEST_F(BBHGameTest, TrailingPersonGetsTheCatchUpLikelihood) {
  struct Case {
    int32_t s0, s1;
    float likelihood0, likelihood1;
  };
  const Case cases[] = {
      {1000, 0, 0.0f, 0.01f},
      {0, 15000, 0.15f, 0.0f},
      {0, 50000, 0.2f, 0.0f},
      {100000, 0, 0.0f, 0.2f},
      {700, 700, 0.0f, 0.0f},
  };
  BBHGame& game = makeGame({.players = 2});
  double clock = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s0 << " against " << c.s1);
    player(game, 0).setScore(c.s0);
    player(game, 1).setScore(c.s1);
    player(game, 0).setBonusTapLikelihood(0.5f);
    player(game, 1).setBonusTapLikelihood(0.5f);
    frameAt(game, clock += 0.1);
    EXPECT_FLOAT_EQ(player(game, 0).bonusTapLikelihood(), c.likelihood0);
    EXPECT_FLOAT_EQ(player(game, 1).bonusTapLikelihood(), c.likelihood1);
  }
}

TEST_F(BBHGameTest, ChallengeKeepsTheOnePlayerLayoutAndGivesTheOpponentNoTouches) {
  BBHGame& game = makeGame({.players = 2, .challenge = true});
  EXPECT_EQ(viewOf(game).gameControlsRect(), CGRectMake(0, 0, 320, 280));
  ASSERT_EQ(game.players()->count(), 2u);
  EXPECT_EQ(player(game, 0).objectClass(), BBHRecordableGamePlayer::staticClass());
  EXPECT_EQ(player(game, 0).touchRect(), CGRectMake(0, 280, 320, 200));
  auto& opponent = static_cast<BBHAutomatedGamePlayer&>(player(game, 1));
  EXPECT_EQ(opponent.objectClass(), BBHAutomatedGamePlayer::staticClass());
  EXPECT_EQ(opponent.touchRect().height(), 0);
  EXPECT_TRUE(opponent.recording()->isEqual(NSDictionary::dictionaryWithEntries({{"finalScore", 1234}}).get()));
}

TEST_F(BBHGameTest, LiveGamesGetAMonitor) {
  BBHGame& game = makeGame({.live = true});
  game.attachNewChildren();
  int monitors = 0;
  for (const auto& child : game.children()) monitors += child->objectClass() == BBHLivePlayMonitor::staticClass();
  EXPECT_EQ(monitors, 1);
}

// ---- start ----

TEST_F(BBHGameTest, NormalStartRemovesTheLoadingViewThenStartsTheSong) {
  BBHGame& game = makeGame();
  controllerOf(game).startGame();
  ASSERT_TRUE(game.lastHitTime());
  EXPECT_DOUBLE_EQ(game.lastHitTime()->timeIntervalSinceNow(), 0);
  time.runFor(1);
  EXPECT_EQ(application->removals, std::vector<double>{0.1});
  EXPECT_DOUBLE_EQ(song->firstAt("start"), 0.25);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(BBHGameTest, ChallengeIntroComesAfterTheSongHasStarted) {
  BBHGame& game = makeGame({.players = 2, .challenge = true});
  controllerOf(game).startGame();
  time.runFor(0.39);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  time.runFor(0.02);
  ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(UIAlertView::visibleAlerts().back()->title(), "Get Ready");
  EXPECT_DOUBLE_EQ(song->firstAt("start"), 0.25);
  EXPECT_DOUBLE_EQ(song->firstAt("pause"), 0.4);
  EXPECT_TRUE(game.isPaused());
}

TEST_F(BBHGameTest, LiveGameWaitsPausedForThePartysGo) {
  auto party = makeRef<PartyDouble>();
  BBHLocalPartyController::setLetsParty([party] { return id(party); });
  BBHGame& game = makeGame({.live = true});
  controllerOf(game).startGame();
  EXPECT_TRUE(game.isPaused());
  ASSERT_EQ(song->calls.size(), 2u);
  EXPECT_EQ(song->calls[0].name, "start");
  EXPECT_EQ(song->calls[1].name, "pause");
  EXPECT_EQ(party->goTarget.lock().get(), &game);
  EXPECT_EQ(party->song, track->uniqueID()->utf8());
  time.runFor(2);
  EXPECT_TRUE(application->removals.empty());

  party->go();
  EXPECT_FALSE(game.isPaused());
  time.runFor(1);
  EXPECT_EQ(application->removals, std::vector<double>{2.1});
  EXPECT_DOUBLE_EQ(song->firstAt("resume"), 2.25);
}

TEST_F(BBHGameTest, LiveGameWithoutAPartyStartsLikeAnyOther) {
  BBHGame& game = makeGame({.live = true});
  controllerOf(game).startGame();
  EXPECT_FALSE(game.isPaused());
  time.runFor(1);
  EXPECT_DOUBLE_EQ(song->firstAt("start"), 0.25);
}

TEST_F(BBHGameTest, GoneGameForgetsThePartysGo) {
  auto party = makeRef<PartyDouble>();
  BBHLocalPartyController::setLetsParty([party] { return id(party); });
  BBHGame& game = makeGame({.live = true});
  BBHGameController& controller = controllerOf(game);
  controller.startGame();
  EXPECT_TRUE(party->goSelector);
  controller.stopGame();
  controller.teardownGame();
  EXPECT_FALSE(party->goSelector);
}

// ---- frame ----

TEST_F(BBHGameTest, ClockThatJumpsBackKeepsThePreviousFrameTime) {
  BBHGame& game = makeGame();
  const Ref<BBHGameEntity> mover = addPath(game, "Mover");
  mover->setVel({10, 0, 0});
  frameAt(game, 5.0);
  frameAt(game, 5.5);
  EXPECT_FLOAT_EQ(mover->pos().x, 5.0f);
  frameAt(game, 4.0);
  EXPECT_DOUBLE_EQ(game.gameTime(), 5.5);
  EXPECT_DOUBLE_EQ(game.lastFrameTime(), 5.5);
  EXPECT_FLOAT_EQ(mover->pos().x, 5.0f);
  frameAt(game, 6.0);
  EXPECT_FLOAT_EQ(mover->pos().x, 10.0f);
  frameAt(game, -1.0);
  EXPECT_DOUBLE_EQ(game.gameTime(), 6.0);
}

TEST_F(BBHGameTest, PausedGameReadsItsClockButDrawsNothing) {
  BBHGame& game = makeGame();
  frameAt(game, 1.0);
  EXPECT_EQ(viewOf(game).renders, 1);
  game.pause();
  frameAt(game, 2.0);
  EXPECT_EQ(viewOf(game).renders, 1);
  EXPECT_DOUBLE_EQ(game.lastFrameTime(), 2.0);
}

TEST_F(BBHGameTest, ThirtySecondsWithoutAHitPauseWithoutAMenu) {
  BBHGame& game = makeGame();
  controllerOf(game).startGame();
  time.runFor(20);
  game.playerDidHitTapWithMargin(&player(game, 0), nullptr, 0.0f);
  time.runFor(29.9);
  EXPECT_FALSE(game.isPaused());
  time.runFor(0.2);
  EXPECT_TRUE(game.isPaused());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(BBHGameTest, LivePausesOfEightSecondsEndTheGameAtTheSecondResume) {
  BBHGame& game = makeGame({.live = true});
  BBHGameController& controller = controllerOf(game);
  controller.startGame();
  time.runFor(1);
  controller.pauseGame();
  time.runFor(8);
  controller.resumeGame();
  EXPECT_FALSE(controller.gameShouldEnd());
  time.runFor(1);
  controller.pauseGame();
  time.runFor(8);
  EXPECT_FALSE(controller.gameShouldEnd());
  controller.resumeGame();
  EXPECT_DOUBLE_EQ(game.totalPauseTime(), 16);
  EXPECT_TRUE(controller.gameShouldEnd());
  time.runFor(0.1);
  EXPECT_EQ(owner->ends, 1);
}

TEST_F(BBHGameTest, PausesOutsideLiveGamesHaveNoLimit) {
  BBHGame& game = makeGame();
  BBHGameController& controller = controllerOf(game);
  controller.pauseGame();
  time.runFor(60);
  controller.resumeGame();
  EXPECT_FALSE(controller.gameShouldEnd());
}

TEST_F(BBHGameTest, WinnerIsAnnouncedOnceFiveSecondsBeforeTheEnd) {
  struct Case {
    const char* name;
    Settings settings;
    int32_t s0, s1;
    const char* announced;
  };
  const Case cases[] = {
      {"player 1 ahead", {.players = 2}, 10, 20, "two:1,"},
      {"tie", {.players = 2}, 20, 20, "two:0,"},
      {"player 0 ahead", {.players = 2}, 30, 20, "two:0,"},
      {"challenge, opponent ahead", {.players = 2, .challenge = true}, 10, 20, "challenge:1,"},
      {"one player", {}, 10, 0, ""},
  };
  song->length = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame(c.settings);
    player(game, 0).setScore(c.s0);
    if (game.players()->count() > 1) player(game, 1).setScore(c.s1);
    const double announcement = game.gameDuration() - 5.0;
    frameAt(game, announcement - 0.01);
    EXPECT_EQ(script(game, "announced"), "");
    frameAt(game, announcement);
    frameAt(game, announcement + 1);
    frameAt(game, game.gameDuration());
    EXPECT_EQ(script(game, "announced"), c.announced);
  }
}

TEST_F(BBHGameTest, DurationAddsAQuarterSecondAndFiveMoreForTwoPlayers) {
  song->length = 100;
  BBHGame& one = makeGame();
  EXPECT_DOUBLE_EQ(one.gameDuration(), 100.25);
  frameAt(one, 98.25);
  EXPECT_FALSE(one.gameDidReachEndOfSong());
  frameAt(one, 98.26);
  EXPECT_TRUE(one.gameDidReachEndOfSong());
  EXPECT_DOUBLE_EQ(makeGame({.players = 2}).gameDuration(), 105.25);
}

TEST_F(BBHGameTest, UnplayableSongEndsTheGameAtTheFirstHeartbeat) {
  const char* names[] = {"song that cannot be opened", "song of no length"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Ref<TestSongPlayer> silent;
    if (name == names[1]) {
      silent = makeRef<TestSongPlayer>();
      silent->length = 0;
    }
    NSLogCapture log;
    BBHGame& game = makeGame({}, silent);
    const int endsBefore = owner->ends;
    controllerOf(game).startGame();
    time.runFor(0.05);
    EXPECT_EQ(owner->ends, endsBefore + 1);
    EXPECT_FALSE(game.gameDidReachEndOfSong());
    time.runFor(1);
    EXPECT_EQ(owner->ends, endsBefore + 1);
  }
}

// ---- lights ----

TEST_F(BBHGameTest, DiscoLightsSwingWithTheStreakAndTheTempo) {
  struct Case {
    NSInteger tempo;
    float angle;  // at 0.125 s with an average streak of 30 (s = 0.5)
  };
  const Case cases[] = {
      {120, 60.0f * std::sin(float(M_PI) / 4)},  // f = 1
      {60, 60.0f},                               // f = 2
      {40, 60.0f},                               // under one beat a second: as 60
      {0, 60.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    track = makeTrack({.tempo = double(c.tempo)});
    BBHGame& game = makeGame({.players = 2});
    player(game, 0).setCurrentStreak(20);
    player(game, 1).setCurrentStreak(41);  // 61 / 2 = 30
    const Ref<BBHGameEntity> lights = addPath(game, "Game/Background/DiscoLights");
    frameAt(game, 0.125);
    EXPECT_NEAR(lights->rotation().z, c.angle, 1e-3);
    EXPECT_FLOAT_EQ(lights->alpha(), 0.6f);
    EXPECT_FLOAT_EQ(lights->alphaVel(), 0.0f);
  }
}

TEST_F(BBHGameTest, DiscoLightsCalmAndFadeNearTheEnd) {
  song->length = 100;
  BBHGame& game = makeGame();
  player(game, 0).setCurrentStreak(60);  // s = 1, f = 2
  const Ref<BBHGameEntity> lights = addPath(game, "Game/Background/DiscoLights");
  frameAt(game, 99.125);  // nearEnd from 98.75; sine at a quarter turn
  EXPECT_NEAR(lights->rotation().z, 6.0f, 1e-2);
  EXPECT_FLOAT_EQ(lights->alphaVel(), -0.2f);
}

TEST_F(BBHGameTest, HitsPickTheLightColour) {
  struct Case {
    const char* name;
    Settings settings;
    id lightColors;
    int note;
    rgba_s expected;
  };
  const rgba_s start{114, 0, 130, 255};
  const id scriptColors = NSArray::arrayWithVector({NSArray::arrayWithObjects({0.5, 1.0, 0.0}),
                                                    NSArray::arrayWithObjects({1.5, -0.25, 0.5})});
  const Case cases[] = {
      {"pitch class 2", {}, nullptr, 62, {78, 241, 38, 255}},
      {"pitch class 4", {}, nullptr, 64, {6, 94, 255, 255}},
      {"pitch class 0", {}, nullptr, 60, {188, 126, 244, 255}},
      {"other pitch class", {}, nullptr, 61, start},
      {"two people keep the light", {.players = 2}, nullptr, 62, start},
      {"challenge", {.players = 2, .challenge = true}, nullptr, 64, {6, 94, 255, 255}},
      {"script colour", {.players = 2}, scriptColors, 61, {127, 255, 0, 255}},
      {"script colour out of range is held to 0..1", {}, scriptColors, 63, {255, 0, 127, 255}},
      {"no script colour for the class", {}, scriptColors, 64, {6, 94, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame(c.settings);
    if (c.lightColors) game.setFeedbackSettings(NSDictionary::dictionaryWithEntries({{"lightColors", c.lightColors}}));
    auto tap = makeRef<BBHAttributedObject>();
    tap->setAttributeForKey(NSNumber::numberWithInt(c.note), "note");
    game.playerDidHitTapWithMargin(&player(game, 0), tap, 0.0f);
    const rgba_s color = game.lightColor();
    EXPECT_EQ((std::vector<int>{color.r, color.g, color.b, color.a}),
              (std::vector<int>{c.expected.r, c.expected.g, c.expected.b, c.expected.a}));
  }
}

TEST_F(BBHGameTest, BackgroundFlaresOnAHitAndSettlesAtHalfBrightness) {
  BBHGame& game = makeGame();
  // Out-of-range script colours are held to 0..1.
  game.setFeedbackSettings(
      NSDictionary::dictionaryWithEntries({{"backgroundLightColor", NSArray::arrayWithObjects({2.0, -1.0, 0.5})}}));
  EXPECT_EQ(game.lightColor().r, 255);
  EXPECT_EQ(game.lightColor().g, 0);
  EXPECT_EQ(game.lightColor().b, 127);
  const Ref<BBHGameEntity> background = addPath(game, "Game/Background/BackgroundSprite");
  game.playerDidHitTapWithMargin(&player(game, 0), nullptr, 0.0f);
  frameAt(game, 1.0);
  EXPECT_EQ(background->color().r, 255);  // base 1: no wave
  for (double t = 1.1; t < 5; t += 0.1) frameAt(game, t);
  // Base 0.5, amplitude 0.15, sine of 0.8 Hz: between 0.35 and 0.65.
  frameAt(game, 5.3125);  // a quarter turn past 5.0: the peak
  EXPECT_EQ(background->color().r, 165);
  EXPECT_EQ(background->color().b, 82);
}

// ---- bonus mode and streaks ----

TEST_F(BBHGameTest, BonusModeActsWithOnePlayerOrInAChallenge) {
  struct Case {
    const char* name;
    Settings settings;
    bool acts;
  };
  const Case cases[] = {
      {"one player", {}, true},
      {"challenge", {.players = 2, .challenge = true}, true},
      {"two people", {.players = 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame(c.settings);
    controllerOf(game).enterHavocMode();
    EXPECT_EQ(game.havocMode(), c.acts);
    frameAt(game, 1.0);
    EXPECT_EQ(viewOf(game).havocPercentages, c.acts ? std::vector<float>{1.0f} : std::vector<float>{});
    player(game, 0).setScoreMultiplier(2);
    game.playerDidEndStreak(&player(game, 0), 12);
    EXPECT_FALSE(game.havocMode());
    EXPECT_EQ(viewOf(game).shakes.size(), c.acts ? 1u : 0u);
    if (c.acts) {
      EXPECT_FLOAT_EQ(viewOf(game).shakes[0].x, 5.0f);
    }
  }
}

TEST_F(BBHGameTest, BrokenStreakWithoutAMultiplierDoesNotShake) {
  BBHGame& game = makeGame();
  game.playerDidEndStreak(&player(game, 0), 3);
  EXPECT_TRUE(viewOf(game).shakes.empty());
}

// ---- teardown ----

TEST_F(BBHGameTest, TeardownLeavesTheScriptANullGame) {
  BBHGame& game = makeGame();
  const Ref<BBHLuaContext> context = game.luaContext();
  EXPECT_EQ(context->valueForKey("game").get(), &game);
  controllerOf(game).teardownGame();
  const id global = context->valueForKey("game");
  EXPECT_TRUE(!global || global.get() == NSNull::null().get());
  EXPECT_FALSE(track->instruments());
}

TEST_F(BBHGameTest, TeardownEmptiesTheGame) {
  BBHGame& game = makeGame({.players = 2});
  const Ref<BBHGame> kept(&game);
  controllerOf(game).startGame();
  time.runFor(1);
  controllerOf(game).stopGame();
  controllerOf(game).teardownGame();
  EXPECT_TRUE(kept->children().empty());
  EXPECT_FALSE(kept->players());
  EXPECT_FALSE(kept->track());
  EXPECT_FALSE(kept->luaContext());
  EXPECT_FALSE(kept->scriptHash());
  EXPECT_FALSE(kept->setupCompleted());
  EXPECT_EQ(song->calls.back().name, "stop");
}

}  // namespace

// ---- the song player ----

class BBHGameSongTest : public BBHGameTest {};

TEST_F(BBHGameSongTest, RealSongRunsTheGameToItsEnd) {
  const std::filesystem::path audio = audio_test::makeSong(track->trackPath()->utf8(), 2.5);
  ASSERT_FALSE(audio.empty());
  BBHGame& game = makeGame({}, nullptr);
  controllerOf(game).startGame();
  time.runFor(1.25);
  EXPECT_NEAR(game.gameTime(), 1.0, 2.0 / 30);
  time.runFor(5);
  EXPECT_EQ(owner->ends, 1);
  EXPECT_TRUE(game.gameDidReachEndOfSong());
}

TEST_F(BBHGameSongTest, ClockRunsOnPastAPlayedOutSongExceptWhilePaused) {
  song->length = 100;
  BBHGame& game = makeGame();
  song->start();
  frameAt(game, 99.0);
  song->running = false;  // played out: the player's clock stays where the song ended
  time.runFor(0.1);
  frameAt(game, 99.0);
  time.runFor(0.1);
  frameAt(game, 99.0);
  EXPECT_NEAR(game.gameTime(), 99.1, 1e-9);
  game.pause();
  time.runFor(5);
  frameAt(game, 99.0);
  game.resume();
  time.runFor(0.2);
  frameAt(game, 99.0);
  EXPECT_NEAR(game.gameTime(), 99.3, 1e-9);
}
