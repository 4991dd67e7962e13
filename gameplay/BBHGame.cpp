// The game session, in the order of a game's life:
//   helpers · making · setup · start · frame · players' calls · bonus mode · pause · teardown ·
//   properties · registration

#include "gameplay/BBHGame.h"

#include "gameplay/BBHAutomatedGamePlayer.h"
#include "gameplay/BBHBackgroundLights.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGameLayout.h"
#include "gameplay/BBHGameScript.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameplayRecording.h"
#include "gameplay/BBHGameView.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHLivePlayMonitor.h"
#include "gameplay/BBHRecordableGamePlayer.h"
#include "platform/foundation/CurrentTime.h"
#include "platform/foundation/GameRandom.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/SettingsList.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIView.h"
#include "scene/BBHShader.h"
#include "scene/BBHSprite.h"
#include "songs/BBHTheme.h"
#include "songs/BBHThemeCenter.h"

namespace {

// ---- helpers -----------------------------------------------------------------------------------

// The lane paths of the bonus mode; anything else at their path is left as it is.
void giveShader(const Ref<BBHGameEntity>& entity, const char* name) {
  // A path that leads nowhere gives a null entity, for which the cast is null as well, so a theme
  // without these lanes is left alone.
  if (auto* sprite = dynamic_cast<BBHSprite*>(entity.get())) {
    sprite->setShader(BBHShader::shaderNamed(NSString::stringWithUTF8String(name)));
  }
}

// The shortest note that becomes a hold note, unless the script says otherwise.
constexpr double kShortestHoldNote = 0.2;
// The song's information box at the start: over the scene, drifting up and fading out.
constexpr int32_t kInfoSpriteSortOrder = 150;
constexpr vec3_s kInfoSpriteAcceleration{0, -30, 0};
// From an alpha of 1, the box is gone after 1 / 0.48, or about 2.1 s.
constexpr float kInfoSpriteAlphaVelocity = -0.48f;
// Seconds before the duration within which a played game counts as played to the end of its song.
constexpr double kEndOfSongMargin = 2.0;

}  // namespace

// ---- making ------------------------------------------------------------------------------------

BBHGame::BBHGame(BBHGameController* gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(id(gameController)),
      gameSettings_(settings ? castRef<NSDictionary>(settings->copy()) : NSDictionary::dictionary()),
      start_(settingsBool(gameSettings_.get(), kBBHGameLiveEnabled)),
      backgroundLights_(makeRef<BBHBackgroundLights>(this)) {}

// A delayed call still waiting for this game must not run once the game is gone.
BBHGame::~BBHGame() { NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(this); }

// The cast away from const only serves to reach the base class accessor; nothing is changed. The
// result is null if the controller is of another class, so callers test it.
BBHGameController* BBHGame::controller() const {
  return dynamic_cast<BBHGameController*>(const_cast<BBHGame*>(this)->gameController().get());
}

// Asks for the view only once it is loaded. Callers take null to mean there is no screen and leave
// out their view work, so the game can run without one.
Ref<BBHGameView> BBHGame::gameView() const {
  BBHGameController* owner = controller();
  return owner && owner->isViewLoaded() ? owner->gameView() : nullptr;
}

// A game whose settings name no level plays at 0.
int32_t BBHGame::level() const {
  const auto number = settingsNumber(gameSettings_.get(), kBBHGameDifficultyLevel);
  return number ? number->intValue() : 0;
}

// A track without an audio path gives no song; tick then ends the game.
Ref<BBHGameSongPlayer> BBHGame::makeAudioPlayer(const Ref<NSString>& path) {
  return path ? BBHGameSongPlayer::playerWithFile(path->utf8()) : nullptr;
}

// ---- setup -------------------------------------------------------------------------------------

void BBHGame::setup() {
  // The difficulty is selected before anything reads the instruments, as the notes and the game
  // drivers are made from them further down.
  track_ = castRef<BBHTrack>(gameSettings_->objectForKey(kBBHGameTrack));
  if (track_) track_->selectDifficultyLevel(NSNumber::numberWithInt(level()));

  const auto players = settingsNumber(gameSettings_.get(), kBBHGameNumberOfPlayers);
  // A second player's recording in the settings is what tells the rules this is a challenge. They
  // are set first because the theme choice and the placing of the players depend on them.
  rules_.setPlayers(players ? players->intValue() : 0,
                    gameSettings_->objectForKey(kBBHGameSecondPlayerRecording) != nullptr);
  // Two people on one device never get shake notes.
  shakesDisabled_ = settingsBool(gameSettings_.get(), kBBHGameShakesDisabled) || isTwoPeople();

  BBHGameScript::chooseTheme(track_, level(), isTwoPeople(), isOnlineGame());
  tapAndHoldThresholdDuration_ = kShortestHoldNote;
  // The bonus roll and the script's random numbers replay from this seed.
  const auto seed = settingsNumber(gameSettings_.get(), kBBHGameRandomSeed);
  // Without a given seed the clock in milliseconds serves. It goes through a 64-bit integer
  // because a double too large for 32 bits cannot be converted to them directly; the second cast
  // then keeps the low 32 bits. The seed is kept so that scripts can read it.
  randomSeed_ = seed ? seed->unsignedIntValue()
                     : static_cast<uint32_t>(static_cast<int64_t>(currentTimeIntervalSinceReferenceDate() * 1000.0));
  // Must come before the script runs, or its first random numbers would not follow the seed.
  game_random::seed(randomSeed_);
  luaContext_ = BBHGameScript::makeHost(id(this));

  // The lights update first, before the players and the scene.
  addChild(backgroundLights_);
  gamePlayers_ = NSMutableArray::array();
  // The players stand before the script runs, so it can already reach them through the game.
  placePlayers();
  if (isOnlineGame()) addChild(BBHLivePlayMonitor::create(gameController()));

  scriptHash_ = BBHGameScript::run(*luaContext_, level());
  if (luaContext_->isStopped()) {
    // A downloaded theme that broke a limit (its host logged which): the game goes on with the
    // default theme.
    BBHThemeCenter::currentCenter()->selectTheme(BBHTheme::defaultTheme());
    // The stopped host cannot serve again, so a new one is made. The hash is taken again too, so
    // that it belongs to the script that is really played.
    luaContext_ = BBHGameScript::makeHost(id(this));
    scriptHash_ = BBHGameScript::run(*luaContext_, level());
  }
  // Both steps wait for the script, which may change the hold note threshold and supply the event
  // mappers that buildGameDrivers applies.
  handOutNotes();
  buildGameDrivers();

  clock_.setSong(makeAudioPlayer(track_ ? track_->audioFilePath() : nullptr));
  havocMode_ = false;
  havocAlpha_ = 0.0f;
  // Set last, once the players, notes and song are in place; teardown clears it first.
  setupCompleted_ = true;
}

// Gives each player a part of the screen. One player gets the lower area; of two, the first gets
// the lower and the second the upper. Any other number adds nobody. Without a view all the areas
// come from an empty rectangle.
void BBHGame::placePlayers() {
  const Ref<BBHGameView> view = gameView();
  const CGRect frame = view ? view->frame() : CGRect{};
  // Only the size of the frame is used, so the areas are in the view's own coordinates.
  const CGRect bounds = CGRectMake(0, 0, frame.width(), frame.height());
  const CGRect controls = BBHGameLayout::pauseArea(bounds, isTwoPeople());
  if (view) view->setGameControlsRect(controls);
  // Read back from the view, so that the touch areas are cut around the rectangle it really holds.
  const CGRect pauseArea = view ? view->gameControlsRect() : controls;
  const CGRect below = BBHGameLayout::lowerPlayerTouchRect(bounds, pauseArea);
  const CGRect above = BBHGameLayout::upperPlayerTouchRect(bounds, pauseArea);
  const id owner = gameController();
  const bool challenge = rules_.challengeMode();
  if (numberOfPlayers() == 1) {
    addPlayer(makeRef<BBHRecordableGamePlayer>(owner), 0, below);
  } else if (numberOfPlayers() == 2) {
    // In a challenge the first player can be recorded in turn, while the second is played by the
    // recording from the settings. Two people both get the plain kind.
    addPlayer(challenge ? Ref<BBHGamePlayer>(makeRef<BBHRecordableGamePlayer>(owner)) : makeRef<BBHGamePlayer>(owner), 0,
              below);
    if (challenge) {
      const auto data = castRef<NSData>(gameSettings_->objectForKey(kBBHGameSecondPlayerRecording));
      addPlayer(makeRef<BBHAutomatedGamePlayer>(owner, BBHGameplayRecording::recordingFromArchive(data)), 1, above);
    } else {
      addPlayer(makeRef<BBHGamePlayer>(owner), 1, above);
    }
  }
}

// The number and touch area are set before the tree and the view learn of the player. Players must
// be added in order of number: lanes use their player index as the position in this list.
void BBHGame::addPlayer(const Ref<BBHGamePlayer>& player, int32_t number, CGRect touchRect) {
  player->setPlayerNumber(number);
  player->setTouchRect(touchRect);
  addChild(player);
  gamePlayers_->addObject(player);
  if (const Ref<BBHGameView> view = gameView()) view->addPlayer(player.get());
}

// Null without a track, which the callers below take as no notes and no drivers.
Ref<NSArray> BBHGame::instruments() const { return track_ ? Ref<NSArray>(track_->instruments()) : nullptr; }

// Only the first instrument gives notes to play. If there is none, the players still get an empty
// list rather than null.
void BBHGame::handOutNotes() {
  const Ref<NSArray> list = instruments();
  const id first = list && list->count() > 0 ? list->objectAtIndex(0) : nullptr;
  auto* instrument = dynamic_cast<BBHInstrument*>(first.get());
  // Each player plays notes of its own.
  for (const id& object : *gamePlayers_) {
    // Written afresh inside the loop: one shared list would let a hit by one player change the
    // notes of the other.
    const Ref<NSMutableArray> taps = NSMutableArray::array();
    if (instrument) instrument->writeTapsToArray(taps);
    castRef<BBHGamePlayer>(object)->setTaps(taps);
  }
}

// Unlike the notes, the drivers come from all the instruments. They hang under one root entity, so
// teardown can take them out in a single step, and the root is added even when it is empty.
void BBHGame::buildGameDrivers() {
  rootGameDriverEntity_ = makeRef<BBHGameEntity>(gameController());
  if (const Ref<NSArray> list = instruments()) {
    for (const id& object : *list) {
      if (auto* instrument = dynamic_cast<BBHInstrument*>(object.get())) {
        rootGameDriverEntity_->addChildren(instrument->gameEntitiesByApplyingEventMappers(midiEventMappers_));
      }
    }
  }
  addChild(rootGameDriverEntity_);
}

// ---- start -------------------------------------------------------------------------------------

void BBHGame::start() {
  if (!rules_.challengeMode()) addInfoSprite();
  start_.start(*this, clock_, rules_.challengeMode(), paused_);
  // Starts the idle clock. The idle check in the update does nothing while this time is null.
  lastHitTime_ = NSDate::date();
}

// Turns the view from the settings into a sprite at the same centre. No view, no box; challenges
// do not call this at all.
void BBHGame::addInfoSprite() {
  const auto view = castRef<UIView>(gameSettings_->objectForKey(kBBHGameInfoView));
  if (!view) return;
  const Ref<BBHShader> shader = BBHShader::simpleShaderWithContentsOfView(view);
  shader->setSortOrder(kInfoSpriteSortOrder);
  const CGPoint centre = view->center();
  const auto sprite = makeRef<BBHSprite>(gameController(), shader, vec3_s{float(centre.x), float(centre.y), 0});
  sprite->setAccel(kInfoSpriteAcceleration);
  sprite->setAlphaVel(kInfoSpriteAlphaVelocity);
  addChild(sprite);
}

// Goes straight to the start proper, without the information box and without the steps of start_.
void BBHGame::syncedStart() { BBHGameStart::go(*this, clock_, paused_); }

// Silences the song only. The scene, players and script stay until teardown.
void BBHGame::stop() {
  if (clock_.song()) clock_.song()->stop();
}

void BBHGame::finish() {
  const id firstPlayer = gamePlayers_ ? gamePlayers_->firstObject() : nullptr;
  // With no player left, the script gets an empty list, since an array cannot hold a null
  // reference.
  callFunctionArguments("playerCompletedGame", firstPlayer ? NSArray::arrayWithObject(firstPlayer) : NSArray::array());
}

// Without a script host, as after teardown, the call is dropped.
void BBHGame::callFunctionArguments(std::string_view name, const Ref<NSArray>& arguments) {
  // A script that tears the game down from inside the call keeps its host to the end of it.
  if (const Ref<BBHLuaContext> context = luaContext_) context->callFunctionArguments(name, arguments);
}

// ---- frame -------------------------------------------------------------------------------------

void BBHGame::tick(NSTimer*) {
  // Whatever the frame's scripts do to the game, it lives to the end of the frame.
  const Ref<BBHGame> self(this);
  // The check runs on each tick and asks for the end each time, but logs only once. The rest of
  // the frame still goes on.
  if (!clock_.songIsPlayable()) {
    // Without a song the clock would stand at 0 for good: the game ends at once instead.
    if (!songMissingReported_) NSLog("The song of this game cannot be played; the game ends.");
    songMissingReported_ = true;
    if (BBHGameController* owner = controller()) owner->setGameShouldEnd(true);
  }
  // Called while paused as well, and paired with endFrame at the bottom; only the work between the
  // two is left out during a pause.
  const double delta = clock_.beginFrame(paused_);
  if (!paused_) {
    const double time = clock_.gameTime();
    updateWithTimeDeltaTime(time, delta);
    // Fetched after the update, in which a script may have torn the game down: the list can then
    // be null, hence the tests below.
    const Ref<NSArray> players = gamePlayers_;
    // The cast gives null for a human second player, which is how the two kinds of two-player game
    // are told apart here.
    const auto opponent = players && players->count() == 2 ? castRef<BBHAutomatedGamePlayer>(players->objectAtIndex(1)) : nullptr;
    // The recorded opponent gets the same game time that the tree was just updated with.
    if (opponent) opponent->tick(time);
    if (const Ref<BBHGameView> view = gameView()) {
      view->updateViewForTimeDeltaTime(time, delta);
      // The game itself is the one root handed over; everything else is drawn as part of its tree.
      view->renderViewWithEntities(NSArray::arrayWithObject(id(this)));
    }
    // Catching up is for two human players; a recording has to play out as it was made.
    if (players && players->count() == 2 && !opponent) BBHTwoPlayerRules::updateCatchUp(*players);
    if (!isTwoPeople()) {
      // Follows the mode at once, with no steps between 0 and 1.
      havocAlpha_ = havocMode_ ? 1.0f : 0.0f;
      if (const Ref<BBHGameView> view = gameView()) view->setHavocModePercentage(havocAlpha_);
      // Done after drawing, a little each frame, on a local reference to the host, which may
      // already be gone.
      if (const Ref<BBHLuaContext> context = luaContext_) context->performGarbageCollection();
    }
  }
  clock_.endFrame();
}

void BBHGame::updateWithTimeDeltaTime(double time, double deltaTime) {
  // The interval to a past moment is negative, hence the minus sign. The hit time is renewed by
  // start, by each hit and by resume. Pausing here does not cut the frame short: the rest of this
  // update still runs.
  if (!paused_ && lastHitTime_ && -lastHitTime_->timeIntervalSinceNow() >= kIdlePauseSeconds) {
    if (BBHGameController* owner = controller()) owner->pauseGame();  // no menu until the pause area is touched
  }
  // The rules answer with the name of the script function to call, or null when no announcement is
  // due.
  if (const char* announcement = rules_.winnerAnnouncementDue(isNearEnd(time))) {
    callFunctionArguments(announcement,
                          NSArray::arrayWithObject(NSNumber::numberWithInt(BBHTwoPlayerRules::winner(gamePlayers_.get()))));
  }
  // The background lights are the tree's first entity: they update before everything else.
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
}

double BBHGame::gameTime() const { return clock_.gameTime(); }

double BBHGame::gameDuration() const { return clock_.gameDuration(rules_.hasTwoPlayers()); }

// A song of 120 s counts as played through once the time is past 118 s. One that cannot be played
// does not count, though tick ends that game too.
bool BBHGame::gameDidReachEndOfSong() const {
  return clock_.songIsPlayable() && clock_.gameTime() > gameDuration() - kEndOfSongMargin;
}

// True from the moment the remaining time is down to the lead, which differs between one and two
// players. The time is passed in, so the answer fits the frame being updated.
bool BBHGame::isNearEnd(double time) const {
  return gameDuration() - (rules_.hasTwoPlayers() ? kNearEndTwoPlayers : kNearEndOnePlayer) <= time;
}

// ---- players' calls ----------------------------------------------------------------------------

void BBHGame::playerDidHitTapWithMargin(BBHGamePlayer*, const id& tap, float) {
  // Any player's hit keeps the game from pausing as idle; who made it and by what margin play no
  // part.
  lastHitTime_ = NSDate::date();
  // Two people keep the light as it is, unless the script gives the note a colour.
  backgroundLights_->flareForNote(tap, feedbackSettings_, !isTwoPeople());
}

// Must be called before the player's multiplier is reset, as the shake depends on its still being
// above 1. With two people the view is not shaken, since it would disturb the one still in a
// streak. The bonus mode ends here whatever the multiplier was.
void BBHGame::playerDidEndStreak(BBHGamePlayer* player, int32_t) {
  if (player && player->scoreMultiplier() > 1 && !isTwoPeople()) {
    if (const Ref<BBHGameView> view = gameView()) view->shakeWithForce({5, 0, 0});
  }
  if (havocMode_) exitHavocMode();
}

// Null is ignored, so the last settings stay in force. Settings without a light colour leave the
// lights as they are.
void BBHGame::setFeedbackSettings(const Ref<NSDictionary>& settings) {
  if (!settings) return;
  feedbackSettings_ = settings;
  if (const id color = settings->objectForKey("backgroundLightColor")) backgroundLights_->setLightColorFromList(color);
}

// ---- bonus mode --------------------------------------------------------------------------------

// With two people the bonus mode is played without the lane shader change.
void BBHGame::enterHavocMode() {
  if (isTwoPeople()) return;
  // tick reads this flag and passes it to the view with the next frame.
  havocMode_ = true;
  giveShader(childAtPath("Game/Columns/Paths"), "paths_havoc");
}

void BBHGame::exitHavocMode() {
  if (isTwoPeople()) return;
  // Puts back the plain lane shader, so a theme's own choice for these lanes is replaced by the
  // one of this name.
  giveShader(childAtPath("Game/Columns/Paths"), "paths");
  havocMode_ = false;
}

// ---- pause -------------------------------------------------------------------------------------

void BBHGame::pause() {
  // From here on tick neither updates nor draws. The song has to be halted as well, because it
  // plays on its own and not by frames.
  paused_ = true;
  clock_.pauseSong();
}

void BBHGame::resume() {
  clock_.resumeSong(isOnlineGame());
  paused_ = false;
  // The limit is on the sum of all pauses in a live game, so several short ones can end it just as
  // one long one does.
  if (isOnlineGame() && clock_.totalPauseTime() > kLivePauseLimit) {
    if (BBHGameController* owner = controller()) owner->setGameShouldEnd(true);
  }
  // The time spent paused must not count as idle, or the next update would pause the game again.
  lastHitTime_ = NSDate::date();
}

// ---- teardown ----------------------------------------------------------------------------------

void BBHGame::teardown() {
  // Dropping the tree and the script host may release the last outside references to the game;
  // this one keeps it alive to the end of the method.
  const Ref<BBHGame> self(this);
  setupCompleted_ = false;
  // While the game walks its tree, the cull waits for the walk to end.
  removeAllChildren();
  cullDeadChildren();
  // From now on players() is null, and lanes asking for a bonus likelihood get 0.
  gamePlayers_ = nullptr;
  // Tested for null, like the other members here, so that a game whose setup did not run can be
  // torn down too.
  if (rootGameDriverEntity_) rootGameDriverEntity_->removeFromParent();
  rootGameDriverEntity_ = nullptr;
  // The track can outlive the game, so the notes made for it are erased before it is let go.
  if (track_) track_->eraseTaps();
  track_ = nullptr;
  // Scripts still holding the game find null from now on.
  if (luaContext_) luaContext_->setValueForKey(NSNull::null(), "game");
  luaContext_ = nullptr;
  // Stopped before the clock lets go of it, so that the song cannot play on if something else
  // still holds it.
  if (clock_.song()) clock_.song()->stop();
  clock_.setSong(nullptr);
  scriptHash_ = nullptr;
  // A game that was torn down cannot be set up again: setup reads these settings without testing
  // for null.
  gameSettings_ = nullptr;
  midiEventMappers_ = nullptr;
}

// ---- properties --------------------------------------------------------------------------------

bool BBHGame::challengeMode() const { return rules_.challengeMode(); }

// Taken from the settings in the constructor and held by start_, so the answer does not need the
// settings that teardown drops.
bool BBHGame::isOnlineGame() const { return start_.isLive(); }

// Null after teardown, so callers have to test it.
Ref<NSArray> BBHGame::players() const { return gamePlayers_; }

Ref<BBHGamePlayer> BBHGame::firstPlayer() const {
  return gamePlayers_ && gamePlayers_->count() > 0 ? castRef<BBHGamePlayer>(gamePlayers_->objectAtIndex(0)) : nullptr;
}

Ref<BBHTrack> BBHGame::track() const { return track_; }

rgba_s BBHGame::lightColor() const { return backgroundLights_->lightColor(); }

// ---- registration ------------------------------------------------------------------------------

BOPBOP_REGISTER(BBHGame) {
  using G = BBHGame;
  // Opens the class to theme scripts, which use the names below; renaming one breaks the themes
  // that call it. Properties without a setter can only be read.
  cls.scriptable();
  cls.property<&G::settings>("settings");
  cls.property<&G::players>("players");
  cls.property<&G::firstPlayer>("firstPlayer");
  cls.property<&G::track, &G::setTrack>("track", {.storage = PropertyStorage::Retain});
  cls.property<&G::numberOfPlayers>("numberOfPlayers");
  cls.property<&G::challengeMode>("challengeMode");
  cls.property<&G::isOnlineGame>("isOnlineGame");
  cls.property<&G::shakesDisabled>("shakesDisabled");
  cls.property<&G::luaContext>("luaContext");
  cls.property<&G::scriptHash>("scriptHash", {.storage = PropertyStorage::Copy});
  // Assigning this runs setFeedbackSettings, so it can also recolour the background lights at
  // once.
  cls.property<&G::feedbackSettings, &G::setFeedbackSettings>("feedbackSettings");
  cls.property<&G::midiEventMappers>("midiEventMappers");
  cls.property<&G::rootGameDriverEntity>("rootGameDriverEntity");
  cls.property<&G::useDefaultFeedback, &G::setUseDefaultFeedback>("useDefaultFeedback");
  cls.property<&G::useQuasarFeedback, &G::setUseQuasarFeedback>("useQuasarFeedback");
  cls.property<&G::defaultTapHitRadius, &G::setDefaultTapHitRadius>("defaultTapHitRadius");
  // setup stores the default just before the script runs, so what the script assigns while running
  // is not overwritten.
  cls.property<&G::tapAndHoldThresholdDuration, &G::setTapAndHoldThresholdDuration>("tapAndHoldThresholdDuration");
  cls.property<&G::lastHitTime>("lastHitTime");
  cls.property<&G::engineVersion>("engineVersion");
  cls.property<&G::gameTime>("gameTime");
  cls.property<&G::lastFrameTime>("lastFrameTime");
  cls.property<&G::randomSeed>("randomSeed");
  cls.property<&G::gameDuration>("gameDuration");
  cls.property<&G::gameDidReachEndOfSong>("gameDidReachEndOfSong");
  cls.property<&G::havocMode>("havocMode");
  cls.property<&G::setupCompleted>("setupCompleted");
  cls.property<&G::isPaused>("isPaused");
  // setup has to come before start and tick, because it makes the players, the script host and the
  // song. teardown comes last.
  cls.method<&G::setup>("setup");
  cls.method<&G::start>("start");
  cls.method<&G::syncedStart>("syncedStart");
  cls.method<&G::tick>("tick:");
  cls.method<&G::pause>("pause");
  cls.method<&G::resume>("resume");
  cls.method<&G::stop>("stop");
  cls.method<&G::finish>("finish");
  cls.method<&G::teardown>("teardown");
  cls.method<&G::enterHavocMode>("enterHavocMode");
  cls.method<&G::exitHavocMode>("exitHavocMode");
  // Each colon stands for one argument, so the name has to keep as many as the method takes.
  cls.method<&G::playerDidHitTapWithMargin>("player:didHitTap:withMargin:");
  cls.method<&G::playerDidEndStreak>("player:didEndStreak:");
  cls.method<&G::addScene>("addScene:");
  cls.method<&G::addLayer>("addLayer:");
  cls.method<&G::addSprite>("addSprite:");
  cls.method<&G::addColumn>("addColumn:");
  cls.method<&G::addScoreDisplay>("addScoreDisplay:");
  cls.method<&G::addStreakMeter>("addStreakMeter:");
  cls.method<&G::addChallengeMeter>("addChallengeMeter:");
  cls.method<&G::addLiveRankDisplay>("addLiveRankDisplay:");
  cls.method<&G::addAudioEntity>("addAudioEntity:");
  cls.method<&G::addFeedbackEntity>("addFeedbackEntity:");
  cls.method<&G::mapNoteToFunction>("mapNoteToFunction:");
  cls.method<&G::setPlayerTouchRect>("setPlayerTouchRect:");
  cls.method<&G::setGameControlsRect>("setGameControlsRect:");
  cls.method<&G::unlockTrack>("unlockTrack:");
  cls.method<&G::setStatusBarHidden>("setStatusBarHidden:");
}
