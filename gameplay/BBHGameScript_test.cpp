// What the game gives its theme script and takes from it: the script text and its fingerprint,
// the entry functions, the event calls, and the operations that build the scene. The entity
// classes of the scene come from other folders; until they are registered, stand-ins take their
// names here (a stand-in is only the entity tree's own entity, made by the same class method).

#include "gameplay/BBHGame.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHMidiEventToGameEventMapper.h"
#include "gameplay/testing/TestFiles.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIScreen.h"
#include "songs/BBHLocalTrackDatabase.h"
#include "songs/BBHThemeCenter.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

// ---- stand-ins for the scene's entity classes ----

constexpr char kInitializer[] = "initWithGame:settings:";
constexpr char kScoreDisplayFactory[] = "scoreDisplayWithGame:settings:";

template <const char* kName, const char* kMaker = kInitializer>
class StandIn : public BBHGameEntity {
 public:
  using Superclass = BBHGameEntity;
  static constexpr const char* kClassName = kName;
  static Class* staticClass() {
    static Class* const defined = ClassBuilder<StandIn>::define();
    return defined;
  }
  static void registerMembers(ClassBuilder<StandIn>& cls) {
    cls.template classMethod<&StandIn::make>(kMaker);
    cls.template property<&StandIn::playerIndex, &StandIn::setPlayerIndex>("playerIndex");
  }
  Class* objectClass() const override { return staticClass(); }

  using BBHGameEntity::BBHGameEntity;
  static Ref<BBHGameEntity> make(id controller, Ref<NSDictionary> settings) {
    return makeRef<StandIn>(controller, settings);
  }
  int32_t playerIndex() const { return playerIndex_; }
  void setPlayerIndex(int32_t index) { playerIndex_ = index; }

 private:
  int32_t playerIndex_ = -1;
};

constexpr char kLayer[] = "BBHLayer";
constexpr char kSprite[] = "BBHSprite";
constexpr char kColumn[] = "BBHColumn";
constexpr char kScoreDisplay[] = "BBHScoreDisplay";
constexpr char kStreakMeter[] = "BBHStreakMeter";
constexpr char kChallengeMeter[] = "BBHChallengeMeter";
constexpr char kTextEntity[] = "BBHTextEntity";

// A stand-in only takes a name that no real class has taken.
template <class T>
void standIn() {
  if (!NSClassFromString(T::kClassName)) T::staticClass();
}

void registerStandIns() {
  standIn<StandIn<kLayer>>();
  standIn<StandIn<kSprite>>();
  standIn<StandIn<kColumn>>();
  standIn<StandIn<kScoreDisplay, kScoreDisplayFactory>>();
  standIn<StandIn<kStreakMeter>>();
  standIn<StandIn<kChallengeMeter>>();
  standIn<StandIn<kTextEntity>>();
}

// ---- the song's instruments ----

// Calls the mapped function with the note when the song reaches it.
class MappedCall : public BBHGameEntity {
 public:
  MappedCall(Ref<NSString> function, double time) : function_(std::move(function)) { setFireTime(time); }
  void trigger() override {
    const auto* controller = dynamic_cast<BBHGameController*>(gameController().get());
    if (controller && controller->game()) {
      controller->game()->callFunctionArguments(
          function_->utf8(), NSArray::arrayWithObject(NSDictionary::dictionaryWithEntries({{"note", 36}})));
    }
  }

 private:
  Ref<NSString> function_;
};

class ScriptInstrument : public BBHInstrument {
 public:
  Ref<NSMutableArray> taps() const override {
    const auto taps = NSMutableArray::array();
    taps->addObject(makeRef<NSObject>());
    return taps;
  }
  bool isGamePlayDriver() const override { return false; }
  void writeTapsToArray(const Ref<NSMutableArray>&) override {}
  // One call at 0.5 s for every mapper.
  Ref<NSArray> gameEntitiesByApplyingEventMappers(const Ref<NSArray>& mappers) override {
    const auto calls = NSMutableArray::array();
    for (const id& object : *mappers) {
      calls->addObject(makeRef<MappedCall>(castRef<BBHMidiEventToGameEventMapper>(object)->functionName(), 0.5));
    }
    return calls;
  }
  static id make(const Ref<KBMidiTrack>&) { return makeRef<ScriptInstrument>(); }
};

// ---- the fixture ----

constexpr char kDefaults[] =
    "runs = (runs or 0) + 1\n"
    "order = order or \"\"\n"
    "function setupKidsMode() order = order .. \"kids@\" .. runs .. \",\" end\n";


std::string md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char byte[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

struct Kind {
  int level = 2;
  int players = 1;
  bool challenge = false;
  bool live = false;
};

class BBHGameScriptTest : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    BBHTrackInstrument::setMaker(&ScriptInstrument::make);
    if (standIns) registerStandIns();
    writeFile(std::filesystem::path(bundle_) / "Themes/BBHPlatter.bbhTheme/Info.plist", kEmptyInfo);
    BBHThemeCenter::resetSharedCenters();
    trackPath = writePackage(documentsTracks(), "song", infoWithLevels("Paper Lanterns", {1, 2}),
                                          NSDictionary::dictionaryWithEntries({{1, chart(120, {3})}, {2, chart(120, {3})}}));
    track = BBHTrack::createWithContentsOfDirectory(trackPath);
  }
  void TearDown() override {
    if (controller) controller->teardownGame();
    BBHThemeCenter::resetSharedCenters();
    SongPackageFixture::TearDown();
  }

  void writeScripts(const std::string& defaults, const std::string& theme) {
    writeFile(std::filesystem::path(bundle_) / "game_defaults.cfg", defaults);
    writeFile(std::filesystem::path(bundle_) / "Themes/BBHPlatter.bbhTheme/theme.cfg", theme);
  }

  // A set-up game on a full screen, the theme script after kDefaults.
  BBHGame& makeGame(const std::string& theme, const Kind& kind = {}) {
    writeScripts(kDefaults, theme);
    return makeGameOfKind(kind);
  }
  BBHGame& makeGameOfKind(const Kind& kind) {
    if (controller) controller->teardownGame();
    controller = makeRef<BBHGameController>();
    controller->view()->setFrame(UIScreen::mainScreen()->bounds());
    auto settings = NSMutableDictionary::dictionary();
    settings->setObjectForKey(track, kBBHGameTrack);
    settings->setObjectForKey(NSNumber::numberWithInt(kind.level), kBBHGameDifficultyLevel);
    settings->setObjectForKey(NSNumber::numberWithInt(kind.players), kBBHGameNumberOfPlayers);
    if (kind.challenge) {
      settings->setObjectForKey(NSKeyedArchiver::archivedDataWithRootObject(NSDictionary::dictionary()),
                                kBBHGameSecondPlayerRecording);
    }
    if (kind.live) settings->setObjectForKey(NSNumber::numberWithBool(true), kBBHGameLiveEnabled);
    controller->setupGameWithSettings(settings);
    return *controller->game();
  }

  std::string global(BBHGame& game, std::string_view name) {
    const auto text = game.luaContext()->stringNamed(name);
    return text ? text->utf8() : "";
  }
  BBHGamePlayer& player(BBHGame& game, NSUInteger index) {
    return static_cast<BBHGamePlayer&>(*game.players()->objectAtIndex(index));
  }
  void call(BBHGame& game, std::string_view function) { game.callFunctionArguments(function, NSArray::array()); }

  bool standIns = true;
  VirtualTimeScope time;
  std::string trackPath;
  Ref<BBHTrack> track;
  Ref<BBHGameController> controller;
};

// ---- the script text and the entry functions ----

TEST_F(BBHGameScriptTest, FingerprintIsTheMd5OfExactlyTheJoinedText) {
  struct Case {
    const char* name;
    std::string defaults;
    std::string theme;  // none: no theme.cfg
    bool hasTheme = true;
  };
  const std::string defaults = "a = 1\n";
  const std::string theme = "b = 2";
  const Case cases[] = {
      {"both parts", defaults, theme},
      {"one byte more in the bundle part", defaults + " ", theme},
      {"one byte changed in the theme part", defaults, "b = 3"},
      {"no theme.cfg", defaults, "", false},
  };
  std::set<std::string> fingerprints;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeScripts(c.defaults, c.theme);
    if (!c.hasTheme) std::filesystem::remove(std::filesystem::path(bundle_) / "Themes/BBHPlatter.bbhTheme/theme.cfg");
    BBHGame& game = makeGameOfKind({});
    EXPECT_EQ(game.scriptHash()->utf8(), md5Hex(c.defaults + (c.hasTheme ? c.theme : "")));
    EXPECT_EQ(controller->fingerprint()->utf8(), game.scriptHash()->utf8());
    fingerprints.insert(game.scriptHash()->utf8());
  }
  EXPECT_EQ(fingerprints.size(), std::size(cases));
}

TEST_F(BBHGameScriptTest, EveryEntryFunctionRunsAfterTheWholeTextAgain) {
  const std::string theme = "function setupGame() order = order .. \"game@\" .. runs .. \",\" end\n";
  EXPECT_EQ(global(makeGame(theme, {.level = 0}), "order"), "kids@1,game@2,");
  EXPECT_EQ(global(makeGame(theme, {.level = 1}), "order"), "game@1,");
}

TEST_F(BBHGameScriptTest, MissingEventFunctionIsLoggedAndTheGameGoesOn) {
  BBHGame& game = makeGame("function later() done = \"yes\" end\n");
  NSLogCapture log;
  game.finish();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("playerCompletedGame"), std::string::npos);
  call(game, "later");
  EXPECT_EQ(global(game, "done"), "yes");
}

// ---- building the scene ----

constexpr char kStage[] = R"lua(
function setupGame()
  game:addScene({ name = "Game" })
  game:addLayer({ name = "Score", scenePath = "Game" })
  game:addSprite({ name = "Sprite", scenePath = "Game/Score" })
  game:addLayer({ name = "Columns", scenePath = "Game" })
  -- A lane takes no entity keys; the script names it.
  game:addColumn({ scenePath = "Game/Columns", player = 0 }).name = "Lane"
  game:addStreakMeter({ name = "Meter", scenePath = "Game/Score", player = 0, bright = true })
  game:addLiveRankDisplay({ name = "Rank", scenePath = "Game/Score", player = 0 })
  found = ""
  for _, path in ipairs({ "Game", "Game/Score", "Game/Score/Sprite", "Game/Columns/Lane", "Game/Score/Meter",
                          "Game/Score/Rank" }) do
    if game:childAtPath(path) ~= nil then found = found .. path .. "," end
  end
end
function addLater()
  game:addSprite({ name = "Late", scenePath = "Game/Score" })
  game:addColumn({ scenePath = "Game/Columns" }).name = "LateLane"
end
)lua";

TEST_F(BBHGameScriptTest, SetupAttachesScenesLayersSpritesAndColumnsAtOnceAndTheRestAtTheNextUpdate) {
  BBHGame& game = makeGame(kStage);
  EXPECT_EQ(global(game, "found"), "Game,Game/Score,Game/Score/Sprite,Game/Columns/Lane,");
  EXPECT_FALSE(game.childAtPath("Game/Score/Meter"));
  game.updateWithTimeDeltaTime(0.1, 0.1);
  EXPECT_TRUE(game.childAtPath("Game/Score/Meter"));
  EXPECT_TRUE(game.childAtPath("Game/Score/Rank"));

  call(game, "addLater");
  EXPECT_FALSE(game.childAtPath("Game/Score/Late"));
  EXPECT_FALSE(game.childAtPath("Game/Columns/LateLane"));
  game.updateWithTimeDeltaTime(0.2, 0.1);
  EXPECT_TRUE(game.childAtPath("Game/Score/Late"));
  EXPECT_TRUE(game.childAtPath("Game/Columns/LateLane"));
}

constexpr char kParents[] = R"lua(
function setupGame()
  game:addScene({ name = "Game" })
  game:addLayer({ name = "Score", scenePath = "Game" })
  lost = tostring(game:addLayer({ name = "Lost", scenePath = "Game/Nowhere" }))
  game:addSprite({ name = "Stray", scenePath = "Game/Nowhere" })
  game:addColumn({ player = 1 }).name = "Own"
  game:addScoreDisplay({ name = "Points", player = 1, property = "score" })
  game:addScoreDisplay({ name = "Run", player = 1, property = "streak" })
  game:addScoreDisplay({ name = "Times", player = 0, property = "multiplier" })
  game:addScoreDisplay({ name = "Loose", player = 0, property = "speed" })
  game:addStreakMeter({ name = "Dim", player = 1, bright = false })
  game:addStreakMeter({ name = "Bright", player = 1, bright = true })
  game:addChallengeMeter({ name = "Versus" })
end
)lua";

TEST_F(BBHGameScriptTest, EachAdditionFindsItsParentAndItsPlayer) {
  NSLogCapture log;
  BBHGame& game = makeGame(kParents, {.players = 2});
  EXPECT_TRUE(log.contains("ERROR: Layer with no parent scene! "));
  EXPECT_EQ(global(game, "lost"), "nil");
  game.updateWithTimeDeltaTime(0.1, 0.1);
  BBHGamePlayer& first = player(game, 0);
  BBHGamePlayer& second = player(game, 1);

  EXPECT_EQ(game.childNamed("Stray")->parent().get(), &game);
  const Ref<BBHGameEntity> own = second.childNamed("Own");
  ASSERT_TRUE(own);
  ASSERT_EQ(second.columns()->count(), 1u);
  EXPECT_EQ(second.columns()->objectAtIndex(0).get(), own.get());
  EXPECT_EQ(own->valueForKey("playerIndex")->description(), "1");
  EXPECT_EQ(first.columns()->count(), 0u);

  const Ref<BBHGameEntity> score = game.childAtPath("Game/Score");
  EXPECT_EQ(second.scoreDisplay()->parent().get(), score.get());
  EXPECT_EQ(second.scoreDisplay()->name()->utf8(), "Points");
  EXPECT_EQ(second.streakDisplay()->name()->utf8(), "Run");
  EXPECT_EQ(first.multiplierDisplay()->name()->utf8(), "Times");
  EXPECT_FALSE(first.scoreDisplay());
  EXPECT_FALSE(first.streakDisplay());

  EXPECT_EQ(second.dimStreakMeter()->name()->utf8(), "Dim");
  EXPECT_EQ(second.brightStreakMeter()->name()->utf8(), "Bright");
  EXPECT_EQ(second.brightStreakMeter()->parent().get(), &game);
  EXPECT_EQ(first.challengeMeter()->name()->utf8(), "Versus");
  EXPECT_EQ(second.challengeMeter().get(), first.challengeMeter().get());
  EXPECT_EQ(first.challengeMeter()->parent().get(), &game);
}

TEST_F(BBHGameScriptTest, DisplayOfAnotherPropertyStaysOutOfTheTree) {
  BBHGame& game = makeGame(R"lua(
function setupGame() loose = game:addScoreDisplay({ name = "Loose", property = "speed" }) end
function check() orphan = loose.name .. " " .. tostring(loose.parent == nil) end
)lua");
  game.updateWithTimeDeltaTime(0.1, 0.1);
  call(game, "check");
  EXPECT_EQ(global(game, "orphan"), "Loose true");
}

TEST_F(BBHGameScriptTest, UnregisteredClassMakesNothingAndTheScriptGoesOn) {
  if (NSClassFromString("BBHAudioGameEntity")) GTEST_SKIP() << "the audio entity has arrived";
  NSLogCapture log;
  BBHGame& game = makeGame(
      "function setupGame() sound = tostring(game:addAudioEntity({ name = \"Sound\" })) after = \"yes\" end\n");
  EXPECT_EQ(global(game, "sound"), "nil");
  EXPECT_EQ(global(game, "after"), "yes");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("BBHAudioGameEntity"), std::string::npos);
  EXPECT_NE(log.lines()[0].find("addAudioEntity:"), std::string::npos);
}

TEST_F(BBHGameScriptTest, FeedbackEntitiesJoinTheFeedbackLayerExceptWithTwoPeople) {
  struct Case {
    const char* name;
    Kind kind;
    bool joins;
  };
  const Case cases[] = {
      {"one player", {}, true},
      {"challenge", {.players = 2, .challenge = true}, true},
      {"two people", {.players = 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame(
        "function setupGame() game:addScene({ name = \"Game\" }) "
        "game:addLayer({ name = \"FeedbackLayer\", scenePath = \"Game\" }) end\n",
        c.kind);
    const auto flash = makeRef<BBHGameEntity>();
    game.addFeedbackEntity(flash);
    game.updateWithTimeDeltaTime(0.1, 0.1);
    EXPECT_EQ(flash->parent().get(), c.joins ? game.childAtPath("Game/FeedbackLayer").get() : nullptr);
  }
}

// ---- notes, settings and values ----

TEST_F(BBHGameScriptTest, OnlyNotesMappedDuringSetupFire) {
  NSLogCapture log;
  BBHGame& game = makeGame(R"lua(
kicks = kicks or 0
snares = snares or 0
function onKick(note) kicks = kicks + note.note end
function onSnare(note) snares = snares + 1 end
function setupGame()
  game:mapNoteToFunction({ note = 36, callback = "onKick" })
  game:mapNoteToFunction({ note = 40 })
end
function mapLater() game:mapNoteToFunction({ note = 38, callback = "onSnare" }) end
)lua");
  EXPECT_TRUE(log.contains("mapNoteToFunction: needs a note number and a callback name"));
  call(game, "mapLater");
  for (double t = 0.1; t < 1.0; t += 0.1) game.updateWithTimeDeltaTime(t, 0.1);
  EXPECT_EQ(game.luaContext()->valueForKey("kicks")->description(), "36");
  EXPECT_EQ(game.luaContext()->valueForKey("snares")->description(), "0");
}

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
  EXPECT_EQ(game.lightColor().r, 255);
  EXPECT_EQ(game.lightColor().g, 0);
}

TEST_F(BBHGameScriptTest, ScriptSetsTheGamesTouchAreasAndFeelAndReadsItsValues) {
  const Ref<BBHTrack> listed = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(track->uniqueID());
  ASSERT_TRUE(listed);
  listed->setLocked(true);
  BBHGame& game = makeGame(R"lua(
function setupGame()
  game:setTapAndHoldThresholdDuration(0.5)
  game:setDefaultTapHitRadius(70)
  game:setUseDefaultFeedback(true)
  game:setUseQuasarFeedback(true)
  game:setPlayerTouchRect({ player = 1, rect = { 0, 10, 320, 150 } })
  game:setGameControlsRect({ 0, 160, 320, 40 })
  game:setStatusBarHidden(true)
  game:unlockTrack(game.track.uniqueID)
  values = string.format("%d %d %s %s %s %s %s %g %g %s %s %d", game.engineVersion, game.numberOfPlayers,
                         tostring(game.challengeMode), tostring(game.isOnlineGame), tostring(game.shakesDisabled),
                         tostring(game.isPaused), tostring(game.havocMode), game.defaultTapHitRadius,
                         game.tapAndHoldThresholdDuration, tostring(game.useDefaultFeedback),
                         tostring(game.useQuasarFeedback), game.players.n)
  first = game.firstPlayer.playerNumber
  time = game.gameTime
end
)lua",
                           {.players = 2});
  EXPECT_EQ(global(game, "values"), "2500 2 false false true false false 70 0.5 true true 1");
  EXPECT_EQ(game.luaContext()->valueForKey("first")->description(), "0");
  EXPECT_EQ(game.luaContext()->valueForKey("time")->description(), "0");
  EXPECT_DOUBLE_EQ(game.tapAndHoldThresholdDuration(), 0.5);
  EXPECT_FLOAT_EQ(game.defaultTapHitRadius(), 70.0f);
  EXPECT_TRUE(game.useDefaultFeedback());
  EXPECT_TRUE(game.useQuasarFeedback());
  EXPECT_EQ(player(game, 1).touchRect(), CGRectMake(0, 10, 320, 150));
  EXPECT_EQ(controller->gameView()->gameControlsRect(), CGRectMake(0, 160, 320, 40));
  EXPECT_FALSE(listed->isLocked());
}

TEST_F(BBHGameScriptTest, ThemeOfADownloadedSongSetsUpThePlayers) {
  writeFile(std::filesystem::path(trackPath) / "default.bbhTheme/Info.plist", kEmptyInfo);
  writeFile(std::filesystem::path(trackPath) / "default.bbhTheme/theme.cfg",
            "function setupGame() game.players[0]:setGlowPositionFromArray({ 1, 2, 3 }) end\n");
  track = BBHTrack::createWithContentsOfDirectory(trackPath);
  NSLogCapture log;
  BBHGame& game = makeGame("");
  EXPECT_EQ(BBHThemeCenter::currentCenter()->theme()->uniqueID()->utf8(), "default");
  EXPECT_FLOAT_EQ(player(game, 0).glowPosition().z, 3.0f);
  EXPECT_TRUE(log.lines().empty());
}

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

TEST_F(BBHGameScriptTest, MalformedRectanglesChangeNothing) {
  BBHGame& game = makeGame(R"lua(
function setupGame()
  game:setPlayerTouchRect({ player = 0, rect = { 0, 10, 320 } })
  game:setPlayerTouchRect({ player = 5, rect = { 0, 10, 320, 150 } })
  game:setGameControlsRect({ 0, "top", 320, 40 })
end
)lua");
  EXPECT_EQ(player(game, 0).touchRect(), CGRectMake(0, 280, 320, 200));
  EXPECT_EQ(controller->gameView()->gameControlsRect(), CGRectMake(0, 0, 320, 280));
}

// ---- the bundled theme ----

class BundledThemeGameTest : public BBHGameScriptTest {
 protected:
  void SetUp() override {
    BBHGameScriptTest::SetUp();
    const char* source = std::getenv("BOPBOP_SOURCE_DIR");
    NSBundle::setMainBundlePath(std::string(source ? source : ".") + "/resources");
    BBHThemeCenter::resetSharedCenters();
  }
  // A few frames, a streak and the end of the game; the log holds no script error, and no other
  // line than the ones for entity classes that are still to come.
  BBHGame& play(const Kind& kind) {
    NSLogCapture log;
    BBHGame& game = makeGameOfKind(kind);
    for (double t = 0.1; t < 1.0; t += 0.1) game.updateWithTimeDeltaTime(t, 0.1);
    game.callFunctionArguments("playerReachedStreakOf10", NSArray::arrayWithObject(game.players()->objectAtIndex(0)));
    game.finish();
    for (const std::string& line : log.lines()) {
      EXPECT_NE(line.find("is not available in this game yet"), std::string::npos) << line;
    }
    EXPECT_TRUE(game.childAtPath("Game"));
    EXPECT_TRUE(game.feedbackSettings());
    EXPECT_TRUE(game.useDefaultFeedback());
    return game;
  }
};

const Kind kKindsOfGame[] = {{}, {.level = 0}, {.players = 2}, {.players = 2, .challenge = true}, {.live = true}};

std::string describe(const Kind& kind) {
  return "level " + std::to_string(kind.level) + ", players " + std::to_string(kind.players) +
         (kind.challenge ? ", challenge" : "") + (kind.live ? ", live" : "");
}

// Whatever entity classes have arrived so far, none stood in for.
class BundledThemeAloneTest : public BundledThemeGameTest {
 protected:
  BundledThemeAloneTest() { standIns = false; }
};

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
                             "Game/Columns/Paths", "Game/FeedbackLayer", "Game/Score"}) {
      EXPECT_TRUE(game.childAtPath(path)) << path;
    }
    const bool twoPeople = kind.players == 2 && !kind.challenge;
    EXPECT_EQ(player(game, 0).columns()->count(), twoPeople ? 3u : 4u);
    EXPECT_TRUE(player(game, 0).scoreDisplay());
    EXPECT_EQ(player(game, 0).brightStreakMeter() != nullptr, !twoPeople);
    EXPECT_EQ(player(game, 0).challengeMeter() != nullptr, kind.challenge);
    EXPECT_EQ(player(game, 0).liveRankDisplay() != nullptr, kind.live);
  }
}

}  // namespace
