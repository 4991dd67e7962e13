#pragma once
// One running game, the root of its entity tree. Built from the game settings, it owns the
// players, the song whose position is the game clock and the script host that runs the theme
// script. It keeps the setup, the order of a frame, the bonus mode, the automatic pause and the
// live pause limit itself; its other concerns are parts it composes and forwards to, each named
// after its concern:
//   BBHGameScript (theme, script host, text and fingerprint) · BBHGameClock (song time,
//   duration, pause totals) · BBHBackgroundLights (an entity of the tree)
//   · BBHTwoPlayerRules (two people, catch-up, the winner) · BBHGameLayout (pause and touch areas)
//   · BBHGameStart (the start timings, the live room's go) · BBHGameScriptOperations (what the
//   theme script asks for)
//
//   making · the game's life · frame · players' calls · script operations · properties

#include <cstdint>
#include <string_view>

#include "gameplay/BBHGameClock.h"
#include "gameplay/BBHGameScriptOperations.h"
#include "gameplay/BBHGameStart.h"
#include "gameplay/BBHGameSongPlayer.h"
#include "gameplay/BBHTwoPlayerRules.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGGeometry.h"
#include "scene/BBHGameEntity.h"
#include "scene/gr_types.h"
#include "songs/BBHGameSettingsKeys.h"
#include "songs/BBHTrack.h"
#include "songs/LuaCore/BBHLuaContext.h"

class BBHBackgroundLights;
class BBHGameController;
class BBHGamePlayer;
class BBHGameView;
class NSTimer;

class BBHGame : public BBHGameEntity {
  BOPBOP_CLASS(BBHGame, BBHGameEntity)

  // Seconds without a hit after which the game pauses itself.
  static constexpr double kIdlePauseSeconds = 30.0;
  // Seconds a live game may be paused in all.
  static constexpr double kLivePauseLimit = 15.0;
  // The end draws near this long before the game's duration, with one player and with two.
  static constexpr double kNearEndOnePlayer = 1.5;
  static constexpr double kNearEndTwoPlayers = 5.0;

  // ---- making ----
  // initWithGameController:settings: keeps a copy of the settings; nothing else until setup.
  BBHGame(BBHGameController* gameController, const Ref<NSDictionary>& settings);
  ~BBHGame() override;

  // ---- the game's life ----
  virtual void setup();
  virtual void start();
  // The live room's go.
  void syncedStart();
  // Stops the song.
  virtual void stop();
  virtual void teardown();
  virtual void pause();
  virtual void resume();
  bool isPaused() const noexcept { return paused_; }
  // The script event "playerCompletedGame" with the first player.
  virtual void finish();
  virtual void enterHavocMode();
  virtual void exitHavocMode();
  bool havocMode() const noexcept { return havocMode_; }

  // ---- frame ----
  virtual void tick(NSTimer* timer);
  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  // Song seconds of the current and the previous frame.
  virtual double gameTime() const;
  double lastFrameTime() const noexcept { return clock_.lastFrameTime(); }
  // The song's length + 0.25 s, + 5.0 s with two players.
  virtual double gameDuration() const;
  // Played to within 2 s of the end of a song that could be played.
  bool gameDidReachEndOfSong() const;
  // The end of the song is near at that time: the winner is announced, the lights calm down.
  bool isNearEnd(double time) const;

  // Calls a function of the game's script with the arguments.
  virtual void callFunctionArguments(std::string_view name, const Ref<NSArray>& arguments);

  // ---- players' calls ----
  void playerDidHitTapWithMargin(BBHGamePlayer* player, const id& tap, float margin);
  void playerDidEndStreak(BBHGamePlayer* player, int32_t streak);

  // ---- script operations ----
  // Each add makes its entity from the settings and answers it, or nil when it could not be made.
  // Until setup has finished, scenes, layers, sprites and columns join their parent at once, so
  // that later lines of the script find them by path; everything else joins at the parent's next
  // update. "scenePath" names the parent below the game.
  Ref<BBHGameEntity> addScene(const Ref<NSDictionary>& settings) { return scriptOperations().addScene(settings); }
  Ref<BBHGameEntity> addLayer(const Ref<NSDictionary>& settings) { return scriptOperations().addLayer(settings); }
  Ref<BBHGameEntity> addSprite(const Ref<NSDictionary>& settings) { return scriptOperations().addSprite(settings); }
  Ref<BBHGameEntity> addColumn(const Ref<NSDictionary>& settings) { return scriptOperations().addColumn(settings); }
  Ref<BBHGameEntity> addScoreDisplay(const Ref<NSDictionary>& settings) {
    return scriptOperations().addScoreDisplay(settings);
  }
  Ref<BBHGameEntity> addStreakMeter(const Ref<NSDictionary>& settings) {
    return scriptOperations().addStreakMeter(settings);
  }
  Ref<BBHGameEntity> addChallengeMeter(const Ref<NSDictionary>& settings) {
    return scriptOperations().addChallengeMeter(settings);
  }
  Ref<BBHGameEntity> addLiveRankDisplay(const Ref<NSDictionary>& settings) {
    return scriptOperations().addLiveRankDisplay(settings);
  }
  Ref<BBHGameEntity> addAudioEntity(const Ref<NSDictionary>& settings) {
    return scriptOperations().addAudioEntity(settings);
  }
  // Under "Game/FeedbackLayer" (or the game) with one player or in a challenge; with two people
  // the players draw their feedback themselves.
  void addFeedbackEntity(const Ref<BBHGameEntity>& entity) { scriptOperations().addFeedbackEntity(entity); }
  // "note" and "callback"; only mappings made before the end of setup ever play.
  void mapNoteToFunction(const Ref<NSDictionary>& mapping) { scriptOperations().mapNoteToFunction(mapping); }
  // "player" (index) and "rect" (x, y, width, height).
  void setPlayerTouchRect(const Ref<NSDictionary>& settings) { scriptOperations().setPlayerTouchRect(settings); }
  // x, y, width, height: the game view's pause area.
  void setGameControlsRect(const id& rect) { scriptOperations().setGameControlsRect(rect); }
  // The song of that id in the song library is unlocked.
  void unlockTrack(const Ref<NSString>& uniqueID) { scriptOperations().unlockTrack(uniqueID); }
  // The game has no status bar to hide.
  void setStatusBarHidden(bool) {}

  // ---- properties ----
  const Ref<NSDictionary>& settings() const noexcept { return gameSettings_; }
  const Ref<NSString>& scriptHash() const noexcept { return scriptHash_; }
  int32_t numberOfPlayers() const noexcept { return rules_.numberOfPlayers(); }
  virtual bool challengeMode() const;
  // Two people on one device (not a challenge).
  bool isTwoPeople() const noexcept { return rules_.isTwoPeople(); }
  bool isOnlineGame() const;
  bool shakesDisabled() const noexcept { return shakesDisabled_; }
  // Index 0 is the local player, 1 the second player or the replayed opponent.
  virtual Ref<NSArray> players() const;
  Ref<BBHGamePlayer> firstPlayer() const;
  // The song.
  virtual Ref<BBHTrack> track() const;
  void setTrack(const Ref<BBHTrack>& track) { track_ = track; }
  const Ref<BBHLuaContext>& luaContext() const noexcept { return luaContext_; }
  const Ref<NSDictionary>& feedbackSettings() const noexcept { return feedbackSettings_; }
  // A value that is not a dictionary (nil here) leaves the settings as they are.
  void setFeedbackSettings(const Ref<NSDictionary>& settings);
  const Ref<NSMutableArray>& midiEventMappers() const noexcept { return midiEventMappers_; }
  const Ref<BBHGameEntity>& rootGameDriverEntity() const noexcept { return rootGameDriverEntity_; }
  bool setupCompleted() const noexcept { return setupCompleted_; }
  bool useDefaultFeedback() const noexcept { return useDefaultFeedback_; }
  void setUseDefaultFeedback(bool use) noexcept { useDefaultFeedback_ = use; }
  bool useQuasarFeedback() const noexcept { return useQuasarFeedback_; }
  void setUseQuasarFeedback(bool use) noexcept { useQuasarFeedback_ = use; }
  double tapAndHoldThresholdDuration() const noexcept { return tapAndHoldThresholdDuration_; }
  void setTapAndHoldThresholdDuration(double duration) noexcept { tapAndHoldThresholdDuration_ = duration; }
  float defaultTapHitRadius() const noexcept { return defaultTapHitRadius_; }
  void setDefaultTapHitRadius(float radius) noexcept { defaultTapHitRadius_ = radius; }
  const Ref<NSDate>& lastHitTime() const noexcept { return lastHitTime_; }
  rgba_s lightColor() const;
  float havocAlpha() const noexcept { return havocAlpha_; }
  double totalPauseTime() const noexcept { return clock_.totalPauseTime(); }
  int32_t engineVersion() const noexcept { return 2500; }
  // What the game seeded its random source with (the clock's milliseconds at setup).
  uint32_t randomSeed() const noexcept { return randomSeed_; }
  // The song, whose position is the game clock; nil before setup and after teardown.
  const Ref<BBHGameSongPlayer>& audioPlayer() const noexcept { return clock_.song(); }
  // The controller's view once it is loaded, else nil.
  Ref<BBHGameView> gameView() const;

 protected:
  // The song of the track's audio file; nil when it cannot be played.
  virtual Ref<BBHGameSongPlayer> makeAudioPlayer(const Ref<NSString>& path);

 private:
  BBHGameController* controller() const;
  BBHGameScriptOperations scriptOperations() { return BBHGameScriptOperations(*this); }
  int32_t level() const;
  void placePlayers();
  void addPlayer(const Ref<BBHGamePlayer>& player, int32_t number, CGRect touchRect);
  Ref<NSArray> instruments() const;
  void handOutNotes();
  void buildGameDrivers();
  // Outside challenges: the settings' information box as a sprite that drifts up and fades.
  void addInfoSprite();

  Ref<NSDictionary> gameSettings_;
  BBHGameStart start_;
  bool songMissingReported_ = false;
  Ref<NSDictionary> feedbackSettings_;
  Ref<NSMutableArray> midiEventMappers_ = NSMutableArray::array();
  Ref<BBHGameEntity> rootGameDriverEntity_;
  BBHTwoPlayerRules rules_;
  Ref<NSMutableArray> gamePlayers_ = NSMutableArray::array();
  Ref<BBHLuaContext> luaContext_;
  Ref<BBHTrack> track_;
  BBHGameClock clock_;
  Ref<BBHBackgroundLights> backgroundLights_;
  bool paused_ = false;
  bool setupCompleted_ = false;
  bool shakesDisabled_ = false;
  bool havocMode_ = false;
  bool useDefaultFeedback_ = false;
  bool useQuasarFeedback_ = false;
  double tapAndHoldThresholdDuration_ = 0;
  float defaultTapHitRadius_ = 90.0f;
  float havocAlpha_ = 0;
  Ref<NSString> scriptHash_;
  Ref<NSDate> lastHitTime_;
  uint32_t randomSeed_ = 0;
};
