#pragma once
// For the tests of what the game gives its theme script: stand-ins for the scene's entity classes
// that have not arrived yet (a stand-in is only the entity tree's own entity, made by the same
// class method), a song whose notes call mapped script functions, and the fixture.

#include <string>
#include <string_view>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHMidiEventToGameEventMapper.h"
#include "gameplay/testing/GameFixture.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"

// ---- stand-ins for the scene's entity classes ----

inline constexpr char kInitializer[] = "initWithGame:settings:";
inline constexpr char kScoreDisplayFactory[] = "scoreDisplayWithGame:settings:";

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

inline constexpr char kLayer[] = "BBHLayer";
inline constexpr char kColumn[] = "BBHColumn";
inline constexpr char kScoreDisplay[] = "BBHScoreDisplay";
inline constexpr char kStreakMeter[] = "BBHStreakMeter";
inline constexpr char kChallengeMeter[] = "BBHChallengeMeter";

// A stand-in only takes a name that no real class has taken.
template <class T>
void standIn() {
  if (!NSClassFromString(T::kClassName)) T::staticClass();
}

inline void registerStandIns() {
  standIn<StandIn<kLayer>>();
  standIn<StandIn<kColumn>>();
  standIn<StandIn<kScoreDisplay, kScoreDisplayFactory>>();
  standIn<StandIn<kStreakMeter>>();
  standIn<StandIn<kChallengeMeter>>();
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

class ScriptInstrument : public GameTestInstrument {
 public:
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

inline constexpr char kScriptDefaults[] =
    "runs = (runs or 0) + 1\n"
    "order = order or \"\"\n"
    "function setupKidsMode() order = order .. \"kids@\" .. runs .. \",\" end\n";


// What a test asks for of the game.
using Kind = GameKind;

class BBHGameScriptTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    BBHTrackInstrument::setMaker(&ScriptInstrument::make);
    if (standIns) registerStandIns();
    trackPath = writePackage(documentsTracks(), "song", infoWithLevels("Paper Lanterns", {1, 2}),
                             NSDictionary::dictionaryWithEntries({{1, chart(120, {3})}, {2, chart(120, {3})}}));
    track = BBHTrack::createWithContentsOfDirectory(trackPath);
  }

  // A set-up game on a full screen, the theme script after kScriptDefaults.
  BBHGame& makeGame(const std::string& theme, const Kind& kind = {}) {
    writeScripts(kScriptDefaults, theme);
    return makeGameOfKind(kind);
  }
  // One game at a time: the previous one is torn down first.
  BBHGame& makeGameOfKind(const Kind& kind) {
    tearDownGames();
    controller = makeRef<BBHGameController>();
    return setUpGame(controller, kind);
  }
  void call(BBHGame& game, std::string_view function) { game.callFunctionArguments(function, NSArray::array()); }

  bool standIns = true;
  std::string trackPath;
  Ref<BBHGameController> controller;
};
