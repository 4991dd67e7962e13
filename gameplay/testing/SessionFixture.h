/*
 * Runs game sessions against recording doubles, so that a test moves the song's clock itself and
 * then reads back what the game asked for. SetUp puts the instrument maker, the scripts and the
 * application delegate in place before it makes the track. From there makeGame builds a
 * SessionController, which supplies the view class and a SessionGame holding the test's song
 * player. Games made with the fixture's own song share one clock, which frameAt sets before it
 * ticks a game. Controllers stay in GameFixture's list until teardown, and controllerOf looks them
 * up there.
 */
#pragma once
// For the game session's tests: doubles of the game's collaborators (the level's instruments, the
// view, the application, the live room's party, the song) and the fixture that makes games of
// every kind with them.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameApplicationDelegate.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameView.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHLocalPartyController.h"
#include "gameplay/testing/GameFixture.h"
#include "gameplay/testing/TestSongPlayer.h"
#include "platform/foundation/Clock.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHTrack.h"

// ---- doubles of the game's collaborators ----

// The instruments of a song's level: three notes of its own for each player, one script-call
// entity.
class SessionInstrument : public GameTestInstrument {
 public:
  void writeTapsToArray(const Ref<NSMutableArray>& taps) override {
    // New objects on each call, so two players filled by separate calls share no note.
    for (int i = 0; i < 3; ++i) taps->addObject(makeRef<BBHAttributedObject>());
  }
  Ref<NSArray> gameEntitiesByApplyingEventMappers(const Ref<NSArray>&) override {
    // One entity however many mappers come in, even none, so the count does not depend on the
    // theme script.
    return NSArray::arrayWithObject(makeRef<BBHGameEntity>());
  }
  static id make(const Ref<KBMidiTrack>&) { return makeRef<SessionInstrument>(); }
};

// Counts what the game asks of its view; it has no GL surface, these tests draw nothing.
class SessionView : public BBHGameView {
  BOPBOP_CLASS(SessionView, BBHGameView)
  bool initWithFrame(CGRect frame) override {
    // Stands in for the base initialiser, which is not called: only the frame is kept.
    setFrame(frame);
    return true;
  }
  void addPlayer(BBHGamePlayer* player) override { players.push_back(player); }
  void renderViewWithEntities(const Ref<NSArray>&) override { ++renders; }
  void shakeWithForce(vec3_s force) override { shakes.push_back(force); }
  void setHavocModePercentage(float percentage) override { havocPercentages.push_back(percentage); }
  float framesPerSecond() const override { return frameRate; }
  // Bare pointers that keep no player alive; read them only while the game still holds its
  // players.
  std::vector<BBHGamePlayer*> players;
  float frameRate = 30;
  int renders = 0;
  std::vector<vec3_s> shakes;
  std::vector<float> havocPercentages;
};

inline Class* SessionView::staticClass() {
  static Class* const defined = ClassBuilder<SessionView>::define();
  return defined;
}
inline void SessionView::registerMembers(ClassBuilder<SessionView>&) {}

class ApplicationDouble : public NSObject, public BBHGameApplicationDelegate {
 public:
  // Notes the shared clock's time of each call, so a test can check both how often and when the
  // loading view went.
  void removeLoadingView(const id&) override { removals.push_back(Clock::shared()->monotonic()); }
  std::vector<double> removals;
};

class PartyDouble : public NSObject, public BBHLocalPartyController {
 public:
  void setGoTargetSelector(const id& target, Selector selector) override {
    goTarget = target;
    goSelector = selector;
  }
  // A nil ID is noted as "", the same as when no call has come.
  void justSayWhenForSong(const Ref<NSString>& uniqueID) override { song = uniqueID ? uniqueID->utf8() : ""; }
  void setScoreUpdateTargetSelector(const id&, Selector) override {}
  id scoreUpdateTarget() const override { return nullptr; }
  void sendScoreInGame(BBHGame*) override {}
  // Plays the room's start signal. A target must have been set before and still be alive, because
  // the weak reference is locked and used at once.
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
  // The static_cast in viewOf relies on this class being the one the controller makes its view
  // from.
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
    // The owner, not the game, stops the session here, after counting the end.
    controller->stopGame();
  }
  int ends = 0;
};

// The "or" defaults keep what was logged if the script runs again in the same Lua state. Winners
// go through tostring because Lua cannot concatenate a boolean: announceTwoPlayerWinner(true) adds
// "two:true,".
inline constexpr char kDefaults[] =
    "calls = calls or \"\"\n"
    "announced = announced or \"\"\n"
    "function setupKidsMode() calls = calls .. \"kids,\" end\n"
    "function setupGame() calls = calls .. \"game,\" end\n"
    "function announceTwoPlayerWinner(second) announced = announced .. \"two:\" .. tostring(second) .. \",\" end\n"
    "function announceChallengeWinner(second) announced = announced .. \"challenge:\" .. tostring(second) .. \",\" end\n"
    "function playerCompletedGame(player) end\n"
    "function playerReachedScoreMultiplier(controller, multiplier) end\n";
// A level theme from makeTrack sets the same global to "level", so its value tells which theme
// script ran last.
inline constexpr char kDefaultThemeScript[] = "theme = \"default\"\n";

// What a test asks for of the game and of its song.
using Settings = GameKind;

struct Song {
  double tempo = 120;
  bool bossAtLevelOne = false;
  bool hasLevelTheme = false;
};

class BBHGameTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    BBHTrackInstrument::setMaker(&SessionInstrument::make);
    writeScripts(kDefaults, kDefaultThemeScript);
    BBHGameApplicationDelegate::setSharedDelegate(application);
    track = makeTrack({});
  }
  void TearDown() override {
    // Games are torn down first, while the party and the delegate are still in place; only then
    // are these globals cleared for the next test.
    GameFixture::TearDown();
    BBHLocalPartyController::setLetsParty(nullptr);
    BBHGameApplicationDelegate::setSharedDelegate(nullptr);
  }

  // A song package offering levels 1 and 2, each a chart of two tracks.
  Ref<BBHTrack> makeTrack(const Song& song) {
    // Counting up gives each track a folder of its own: "song1" from SetUp, then "song2" for a
    // test's next one.
    const std::string id = "song" + std::to_string(++packages);
    const auto info = song.bossAtLevelOne ? infoWithLevels("Paper Lanterns", {1, 2}, {1})
                                          : infoWithLevels("Paper Lanterns", {1, 2});
    const std::string path = writePackage(
        documentsTracks(), id, info,
        NSDictionary::dictionaryWithEntries({{1, chart(song.tempo, {3, 3})}, {2, chart(song.tempo, {3, 3})}}));
    // The theme is written into the package before the track is made from that folder.
    if (song.hasLevelTheme) {
      writeFile(std::filesystem::path(path) / "default.bbhTheme/theme.cfg", "theme = \"level\"\n");
      writeFile(std::filesystem::path(path) / "default.bbhTheme/Info.plist", kEmptyInfo);
    }
    return BBHTrack::createWithContentsOfDirectory(path);
  }

  // A set-up game on a full 320 x 480 view.
  BBHGame& makeGame(const Settings& settings, Ref<TestSongPlayer> songPlayer) {
    // Earlier games are not torn down here, so several can stand side by side in one test.
    auto controller = makeRef<SessionController>(songPlayer);
    controller->setDelegate(owner);
    return setUpGame(controller, settings);
  }
  BBHGame& makeGame(const Settings& settings = {}) { return makeGame(settings, song); }

  BBHGameController& controllerOf(const BBHGame& game) {
    for (const auto& controller : controllers) {
      // Matched by address; a game whose controller has left the list, as after tearDownGames,
      // ends in the throw below.
      if (controller->game().get() == &game) return *controller;
    }
    throw std::logic_error("no controller");
  }
  SessionView& viewOf(const BBHGame& game) { return static_cast<SessionView&>(*controllerOf(game).gameView()); }
  std::string script(BBHGame& game, std::string_view name) { return global(game, name); }
  // One frame at the song time.
  void frameAt(BBHGame& game, double seconds) {
    // Set before the tick, so that the frame sees the new time. A game given another song player
    // is ticked but does not get this time.
    song->clock = seconds;
    game.tick(nullptr);
  }
  // Named entities along the path, attached at once.
  Ref<BBHGameEntity> addPath(BBHGame& game, std::string_view path) {
    Ref<BBHGameEntity> parent(&game);
    size_t start = 0;
    while (start <= path.size()) {
      // With no further slash, find gives npos and min cuts it to the path's length. For "A/B" the
      // names are [0, 1) and [2, 3); start then becomes 4, past the size 3, and the loop ends. An
      // empty path or a trailing slash yields a child named "".
      const size_t end = std::min(path.find('/', start), path.size());
      const std::string_view name = path.substr(start, end - start);
      // An existing child is reused, so paths with a common beginning share those entities.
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

  int packages = 0;
  Ref<TestSongPlayer> song = makeRef<TestSongPlayer>();
  Ref<ApplicationDouble> application = makeRef<ApplicationDouble>();
  Ref<GameOwner> owner = makeRef<GameOwner>();
};
