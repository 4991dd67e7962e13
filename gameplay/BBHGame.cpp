// The game session, in the order of a game's life:
//   helpers · making · setup · start · frame · game-level update · lights ·
//   players' calls · script operations · bonus mode · pause · teardown · registration

#include "gameplay/BBHGame.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "gameplay/BBHAutomatedGamePlayer.h"
#include "gameplay/BBHGameApplicationDelegate.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameView.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHLivePlayMonitor.h"
#include "gameplay/BBHLocalPartyController.h"
#include "gameplay/BBHMidiEventToGameEventMapper.h"
#include "gameplay/BBHRecordableGamePlayer.h"
#include "gameplay/EntityByClassName.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CurrentTime.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSTimer.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHScene.h"
#include "songs/BBHLocalTrackDatabase.h"
#include "songs/BBHTheme.h"
#include "songs/BBHThemeCenter.h"

namespace {

// ---- helpers -----------------------------------------------------------------------------------

Ref<NSNumber> numberFor(const NSDictionary* settings, std::string_view key) {
  return settings ? castRef<NSNumber>(settings->objectForKey(key)) : nullptr;
}

bool boolFor(const NSDictionary* settings, std::string_view key) {
  const auto number = numberFor(settings, key);
  return number && number->boolValue();
}

// Shaders are found by name through the shader class, as scripts find them; nil while no shader
// class is registered.
id shaderNamed(std::string_view name) {
  static CallSite<id(Ref<NSString>)> lookup("shaderNamed:");
  NSObject* shaderClass = NSClassFromString("BBHShader");
  return shaderClass ? lookup(shaderClass, NSString::stringWithUTF8String(name)) : nullptr;
}

void giveShader(NSObject* entity, std::string_view name) {
  static CallSite<void(id)> setShader("setShader:");
  if (entity) setShader(entity, shaderNamed(name));
}

// A list from the settings: an array, or the zero-based table a script hands back for one (the
// entries under 0..n and the last index under "n").
NSUInteger listCount(const id& list) {
  if (const auto array = castRef<NSArray>(list)) return array->count();
  if (const auto table = castRef<NSDictionary>(list)) {
    const auto last = castRef<NSNumber>(table->objectForKey("n"));
    return last && last->integerValue() >= 0 ? NSUInteger(last->integerValue()) + 1 : 0;
  }
  return 0;
}

id listItem(const id& list, NSUInteger index) {
  if (const auto array = castRef<NSArray>(list)) return index < array->count() ? array->objectAtIndex(index) : nullptr;
  if (const auto table = castRef<NSDictionary>(list)) return table->objectForKey(NSNumber::numberWithUnsignedLong(index));
  return nullptr;
}

// A colour from three numbers 0..1, held to 0..1, opaque.
rgba_s opaqueColorFromList(const id& list) {
  rgba_s color = color_from_array(list);
  color.a = 255;
  return color;
}

// x, y, width and height from four numbers.
std::optional<CGRect> rectFromList(const id& list) {
  if (listCount(list) != 4) return std::nullopt;
  float parts[4];
  for (NSUInteger i = 0; i < 4; ++i) {
    const auto number = castRef<NSNumber>(listItem(list, i));
    if (!number) return std::nullopt;
    parts[i] = number->floatValue();
  }
  return CGRectMake(parts[0], parts[1], parts[2], parts[3]);
}

uint8_t byteOf(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

std::string readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

bool isInside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

// ---- making ------------------------------------------------------------------------------------

BBHGame::BBHGame(BBHGameController* gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(id(gameController)),
      gameSettings_(settings ? castRef<NSDictionary>(settings->copy()) : NSDictionary::dictionary()),
      liveEnabled_(boolFor(gameSettings_.get(), kBBHGameLiveEnabled)) {}

BBHGame::~BBHGame() {
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(this);
  if (!liveEnabled_) return;
  const id party = BBHLocalPartyController::letsParty();
  if (auto* controller = dynamic_cast<BBHLocalPartyController*>(party.get())) controller->setGoTargetSelector(nullptr, Selector());
}

BBHGameController* BBHGame::controller() const {
  return dynamic_cast<BBHGameController*>(const_cast<BBHGame*>(this)->gameController().get());
}

Ref<BBHGameView> BBHGame::gameView() const {
  BBHGameController* owner = controller();
  return owner && owner->isViewLoaded() ? owner->gameView() : nullptr;
}

int32_t BBHGame::level() const {
  const auto number = numberFor(gameSettings_.get(), kBBHGameDifficultyLevel);
  return number ? number->intValue() : 0;
}

bool BBHGame::isTwoPeople() const { return numberOfPlayers_ > 1 && !challengeMode_; }

bool BBHGame::actsOnBonusMode() const { return !isTwoPeople(); }

Ref<BBHGameSongPlayer> BBHGame::makeAudioPlayer(const Ref<NSString>& path) {
  return path ? BBHGameSongPlayer::playerWithFile(path->utf8()) : nullptr;
}

// ---- setup -------------------------------------------------------------------------------------

void BBHGame::setup() {
  track_ = castRef<BBHTrack>(gameSettings_->objectForKey(kBBHGameTrack));
  if (track_) track_->selectDifficultyLevel(NSNumber::numberWithInt(level()));

  const auto players = numberFor(gameSettings_.get(), kBBHGameNumberOfPlayers);
  numberOfPlayers_ = players ? players->intValue() : 0;
  challengeMode_ = gameSettings_->objectForKey(kBBHGameSecondPlayerRecording) != nullptr;
  // Two people on one device never get shake notes.
  shakesDisabled_ = boolFor(gameSettings_.get(), kBBHGameShakesDisabled) || isTwoPeople();

  chooseTheme();
  tapAndHoldThresholdDuration_ = 0.2;

  gamePlayers_ = NSMutableArray::array();
  placePlayers();
  if (isOnlineGame()) addChild(makeRef<BBHLivePlayMonitor>(gameController()));

  makeScriptContext();
  runScript();
  if (luaContext_->isStopped()) {
    // A downloaded theme that broke a limit (its context logged which): the game goes on with
    // the default theme.
    BBHThemeCenter::currentCenter()->selectTheme(BBHTheme::defaultTheme());
    makeScriptContext();
    runScript();
  }
  handOutNotes();
  buildGameDrivers();

  audioPlayer_ = makeAudioPlayer(track_ ? track_->audioFilePath() : nullptr);
  havocMode_ = false;
  havocAlpha_ = 0.0f;
  setupCompleted_ = true;
}

void BBHGame::makeScriptContext() {
  const Ref<BBHTheme>& theme = BBHThemeCenter::currentCenter()->theme();
  const bool bundled = theme && isInside(theme->themePath()->utf8(), BBHTheme::bundleThemesFolder());
  luaContext_ = BBHLuaContext::context(bundled ? LuaTrust::Bundle : LuaTrust::Downloaded);
  if (theme && theme->uniqueID()) luaContext_->setScriptName(theme->uniqueID()->utf8());
  luaContext_->setValueForKey(id(this), "game");
  static CallSite<void(Ref<BBHLuaContext>)> expose("exposeFunctionalityToLuaContext:");
  if (NSObject* shaderClass = NSClassFromString("BBHShader")) expose(shaderClass, luaContext_);
}

void BBHGame::chooseTheme() {
  const bool useDefault = (level() == 0 && track_ && track_->isBossTrackForDifficultyLevel(NSNumber::numberWithInt(1))) ||
                          isTwoPeople() || isOnlineGame();
  Ref<BBHTheme> theme = useDefault || !track_ ? nullptr : track_->themeForDifficultyLevel(NSNumber::numberWithInt(level()));
  if (!theme) theme = BBHTheme::defaultTheme();
  BBHThemeCenter::currentCenter()->selectTheme(theme);
}

void BBHGame::placePlayers() {
  const Ref<BBHGameView> view = gameView();
  const CGRect frame = view ? view->frame() : CGRect{};
  const CGRect bounds = CGRectMake(0, 0, frame.width(), frame.height());
  // With two people the pause area is a band between their halves; otherwise it is the top.
  const CGRect controls = isTwoPeople()
                              ? CGRectMake(bounds.minX(), 200, bounds.width(), bounds.maxY() - 400)
                              : CGRectMake(bounds.minX(), bounds.minY(), bounds.width(), bounds.maxY() - 200);
  if (view) view->setGameControlsRect(controls);
  const CGRect pauseArea = view ? view->gameControlsRect() : controls;

  const CGRect below = CGRectMake(bounds.minX(), pauseArea.maxY(), bounds.width(), bounds.maxY() - pauseArea.maxY());
  // Above the pause area; nothing in a challenge, where the pause area starts at the top.
  const CGRect above = CGRectMake(bounds.minX(), 0, bounds.width(), std::max(0.0f, pauseArea.minY() - 1));
  const id owner = gameController();
  if (numberOfPlayers_ == 1) {
    addPlayer(makeRef<BBHRecordableGamePlayer>(owner), 0, below);
  } else if (numberOfPlayers_ == 2) {
    addPlayer(challengeMode_ ? Ref<BBHGamePlayer>(makeRef<BBHRecordableGamePlayer>(owner)) : makeRef<BBHGamePlayer>(owner),
              0, below);
    if (challengeMode_) {
      const auto data = castRef<NSData>(gameSettings_->objectForKey(kBBHGameSecondPlayerRecording));
      addPlayer(makeRef<BBHAutomatedGamePlayer>(owner, NSKeyedUnarchiver::unarchiveObjectWithData(data)), 1, above);
    } else {
      addPlayer(makeRef<BBHGamePlayer>(owner), 1, above);
    }
  }
}

void BBHGame::addPlayer(const Ref<BBHGamePlayer>& player, int32_t number, CGRect touchRect) {
  player->setPlayerNumber(number);
  player->setTouchRect(touchRect);
  addChild(player);
  gamePlayers_->addObject(player);
  if (const Ref<BBHGameView> view = gameView()) view->addPlayer(player.get());
}

void BBHGame::runScript() {
  const Ref<NSString> defaults = NSBundle::mainBundle()->pathForResourceOfType("game_defaults", "cfg");
  const Ref<NSString> theme = BBHThemeCenter::currentCenter()->pathForResource("theme.cfg");
  std::string text = defaults ? readText(defaults->utf8()) : std::string();
  if (theme) text += readText(theme->utf8());
  scriptHash_ = NSString::stringWithUTF8String(md5Hex(text));
  luaContext_->setCode(std::move(text));
  if (level() == 0) luaContext_->runWithEntryFunction("setupKidsMode");
  luaContext_->runWithEntryFunction("setupGame");
}

Ref<NSArray> BBHGame::instruments() const { return track_ ? Ref<NSArray>(track_->instruments()) : nullptr; }

void BBHGame::handOutNotes() {
  const Ref<NSArray> list = instruments();
  const id first = list && list->count() > 0 ? list->objectAtIndex(0) : nullptr;
  auto* instrument = dynamic_cast<BBHInstrument*>(first.get());
  // Each player plays notes of its own.
  for (const id& object : *gamePlayers_) {
    const Ref<NSMutableArray> taps = NSMutableArray::array();
    if (instrument) instrument->writeTapsToArray(taps);
    castRef<BBHGamePlayer>(object)->setTaps(taps);
  }
}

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
  const Weak<BBHGame> weak(this);
  const id party = isOnlineGame() ? BBHLocalPartyController::letsParty() : nullptr;
  if (auto* partyController = dynamic_cast<BBHLocalPartyController*>(party.get())) {
    // Primed and held until every device of the room gives the go.
    if (audioPlayer_) audioPlayer_->start();
    paused_ = true;
    partyController->setGoTargetSelector(id(this), Selector("syncedStart"));
    partyController->justSayWhenForSong(track_ ? track_->uniqueID() : nullptr);
    if (audioPlayer_) audioPlayer_->pause();
  } else {
    scheduleLoadingViewRemoval();
    NSDelayedPerforming::performAfterDelay(this, Selector("startSong"), nullptr, 0.25, [weak] {
      const Ref<BBHGame> game = weak.lock();
      if (game && game->audioPlayer_) game->audioPlayer_->start();
    });
  }
  if (challengeMode_) {
    NSDelayedPerforming::performAfterDelay(this, Selector("showChallengeIntroDialog"), nullptr, 0.4, [weak] {
      const Ref<BBHGame> game = weak.lock();
      if (BBHGameController* owner = game ? game->controller() : nullptr) owner->showChallengeIntroDialog();
    });
  }
  lastHitTime_ = NSDate::date();
}

void BBHGame::syncedStart() {
  paused_ = false;
  scheduleLoadingViewRemoval();
  const Weak<BBHGame> weak(this);
  NSDelayedPerforming::performAfterDelay(this, Selector("resumeSong"), nullptr, 0.25, [weak] {
    const Ref<BBHGame> game = weak.lock();
    if (game && game->audioPlayer_) game->audioPlayer_->resume();
  });
}

void BBHGame::scheduleLoadingViewRemoval() {
  const id delegate = BBHGameApplicationDelegate::sharedDelegate();
  NSDelayedPerforming::performAfterDelay(this, Selector("removeLoadingView:"), nullptr, 0.1, [delegate] {
    if (auto* application = dynamic_cast<BBHGameApplicationDelegate*>(delegate.get())) application->removeLoadingView(nullptr);
  });
}

void BBHGame::stop() {
  if (audioPlayer_) audioPlayer_->stop();
}

void BBHGame::finish() {
  const id firstPlayer = gamePlayers_ ? gamePlayers_->firstObject() : nullptr;
  callFunctionArguments("playerCompletedGame", firstPlayer ? NSArray::arrayWithObject(firstPlayer) : NSArray::array());
}

void BBHGame::callFunctionArguments(std::string_view name, const Ref<NSArray>& arguments) {
  if (luaContext_) luaContext_->callFunctionArguments(name, arguments);
}

// ---- frame -------------------------------------------------------------------------------------

void BBHGame::tick(NSTimer*) {
  if (!songIsPlayable()) {
    // Without a song the clock would stand at 0 for good: the game ends at once instead.
    if (!songMissingReported_) NSLog("The song of this game cannot be played; the game ends.");
    songMissingReported_ = true;
    if (BBHGameController* owner = controller()) owner->setGameShouldEnd(true);
  }
  const double t = songClock();
  gameTime_ = t < 0 ? 0 : t;
  if (lastFrameTime_ == 0) lastFrameTime_ = gameTime_;
  double delta = gameTime_ - lastFrameTime_;
  // Song time never runs backwards within a game.
  if (delta < 0) {
    gameTime_ = lastFrameTime_;
    delta = 0;
  }
  if (!paused_) {
    updateWithTimeDeltaTime(gameTime_, delta);
    const auto opponent = gamePlayers_ && gamePlayers_->count() == 2
                              ? castRef<BBHAutomatedGamePlayer>(gamePlayers_->objectAtIndex(1))
                              : nullptr;
    if (opponent) opponent->tick(gameTime_);
    if (const Ref<BBHGameView> view = gameView()) {
      view->updateViewForTimeDeltaTime(gameTime_, delta);
      view->renderViewWithEntities(NSArray::arrayWithObject(id(this)));
    }
    if (gamePlayers_ && gamePlayers_->count() == 2 && !opponent) updateCatchUp();
    if (actsOnBonusMode()) {
      havocAlpha_ = havocMode_ ? 1.0f : 0.0f;
      if (const Ref<BBHGameView> view = gameView()) view->setHavocModePercentage(havocAlpha_);
      if (luaContext_) luaContext_->performGarbageCollection();
    }
  }
  lastFrameTime_ = gameTime_;
}

// The song's position; after the song has played out, its last position plus the unpaused time
// since, so that the game still reaches its duration, which runs past the song's end.
double BBHGame::songClock() {
  if (!audioPlayer_) return 0.0;
  const double position = audioPlayer_->secondsSinceStart();
  if (audioPlayer_->isRunning()) {
    songWasRunning_ = true;
    return position;
  }
  if (!songWasRunning_) return position;
  const double now = Clock::shared()->monotonic();
  if (!paused_ && afterSongReading_ >= 0) afterSongSeconds_ += now - afterSongReading_;
  afterSongReading_ = now;
  return position + afterSongSeconds_;
}

double BBHGame::gameTime() const { return gameTime_; }

double BBHGame::gameDuration() const {
  const double song = audioPlayer_ ? audioPlayer_->duration() : 0.0;
  return song + 0.25 + (numberOfPlayers_ > 1 ? 5.0 : 0.0);
}

bool BBHGame::songIsPlayable() const { return audioPlayer_ && audioPlayer_->duration() > 0; }

bool BBHGame::gameDidReachEndOfSong() const { return songIsPlayable() && gameTime_ > gameDuration() - 2.0; }

void BBHGame::updateCatchUp() {
  const auto first = castRef<BBHGamePlayer>(gamePlayers_->objectAtIndex(0));
  const auto second = castRef<BBHGamePlayer>(gamePlayers_->objectAtIndex(1));
  const int32_t s0 = first->score(), s1 = second->score();
  // A tie makes player 1 the leader, so neither gets bonus notes.
  const Ref<BBHGamePlayer>& leader = s0 > s1 ? first : second;
  const Ref<BBHGamePlayer>& trailer = s0 > s1 ? second : first;
  const float difference = static_cast<float>(std::llabs(static_cast<long long>(s0) - s1));
  leader->setBonusTapLikelihood(0.0f);
  trailer->setBonusTapLikelihood(std::min(difference / 100000.0f, 0.2f));
}

// ---- game-level update -------------------------------------------------------------------------

void BBHGame::updateWithTimeDeltaTime(double time, double deltaTime) {
  if (!paused_ && lastHitTime_ && -lastHitTime_->timeIntervalSinceNow() >= kIdlePauseSeconds) {
    if (BBHGameController* owner = controller()) owner->pauseGame();  // no menu until the pause area is touched
  }
  const bool nearEnd = gameDuration() - (numberOfPlayers_ > 1 ? 5.0 : 1.5) <= time;
  announceWinnerOnce(nearEnd);
  updateBackgroundLight(time);
  updateDiscoLights(time, nearEnd);
  lightBase_ = std::max(lightBase_ * lightBaseDecay_, 0.5f);
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
}

void BBHGame::announceWinnerOnce(bool nearEnd) {
  if (numberOfPlayers_ < 2 || !nearEnd || gameEndingAnnounced_) return;
  gameEndingAnnounced_ = true;
  const auto scoreOf = [this](NSUInteger index) {
    const auto player = gamePlayers_ && index < gamePlayers_->count() ? castRef<BBHGamePlayer>(gamePlayers_->objectAtIndex(index))
                                                                     : nullptr;
    return player ? player->score() : 0;
  };
  const int32_t secondAhead = scoreOf(1) > scoreOf(0) ? 1 : 0;
  callFunctionArguments(challengeMode_ ? "announceChallengeWinner" : "announceTwoPlayerWinner",
                        NSArray::arrayWithObject(NSNumber::numberWithInt(secondAhead)));
}

// ---- lights ------------------------------------------------------------------------------------

void BBHGame::updateBackgroundLight(double time) {
  const auto path = feedbackSettings_ ? castRef<NSString>(feedbackSettings_->objectForKey("backgroundSpritePath")) : nullptr;
  const Ref<BBHGameEntity> background = path ? childAtPath(path) : childAtPath("Game/Background/BackgroundSprite");
  if (!background) return;
  const waveform_s wave{kWaveformSine, lightBase_, (1.0f - lightBase_) * 0.3f, 0.0f, 0.8f};
  const float v = eval_waveform(static_cast<float>(time), wave);
  background->setColor({byteOf(lightColor_.r * v), byteOf(lightColor_.g * v), byteOf(lightColor_.b * v), 255});
}

void BBHGame::updateDiscoLights(double time, bool nearEnd) {
  const Ref<BBHGameEntity> lights = childAtPath("Game/Background/DiscoLights");
  if (!lights) return;
  int32_t streaks = 0;
  const NSUInteger count = gamePlayers_ ? gamePlayers_->count() : 0;
  for (NSUInteger i = 0; i < count; ++i) streaks += castRef<BBHGamePlayer>(gamePlayers_->objectAtIndex(i))->currentStreak();
  const int32_t averageStreak = count > 0 ? streaks / static_cast<int32_t>(count) : 0;
  const float s = static_cast<float>(std::min(averageStreak, 60)) / 60.0f;
  // Songs slower than 60 beats a minute swing the lights as one of 60 would, rather than
  // dividing by no beats at all.
  const NSInteger beats = std::max<NSInteger>((track_ ? track_->tempo() : 0) / 60, 1);
  const float frequency = s * 4.0f / static_cast<float>(beats);
  float angle = eval_waveform(static_cast<float>(time), {kWaveformSine, 0.0f, 60.0f, 0.0f, frequency});
  if (nearEnd) {
    lights->setAlphaVel(-0.2f);
    angle *= 0.1f;
  }
  lights->setRotation({0, 0, angle});
  lights->setAlpha(s * 0.8f + 0.2f);
}

void BBHGame::setFeedbackSettings(const Ref<NSDictionary>& settings) {
  if (!settings) return;
  feedbackSettings_ = settings;
  if (const id color = settings->objectForKey("backgroundLightColor")) lightColor_ = opaqueColorFromList(color);
}

// ---- players' calls ----------------------------------------------------------------------------

void BBHGame::playerDidHitTapWithMargin(BBHGamePlayer*, const id& tap, float) {
  lastHitTime_ = NSDate::date();
  const auto* attributed = dynamic_cast<BBHAttributedObject*>(tap.get());
  const auto noteNumber = attributed ? castRef<NSNumber>(attributed->attributeForKey("note")) : nullptr;
  // A note without a number flares the light in the colour it has.
  const int32_t pitchClass = noteNumber ? (noteNumber->intValue() % 12 + 12) % 12 : -1;
  const id colors = feedbackSettings_ ? feedbackSettings_->objectForKey("lightColors") : nullptr;
  const id color = pitchClass >= 0 ? listItem(colors, NSUInteger(pitchClass / 2)) : nullptr;
  if (listCount(color) == 3) {
    lightColor_ = opaqueColorFromList(color);
  } else if (isTwoPeople()) {
    return;
  } else if (pitchClass == 2) {
    lightColor_ = {78, 241, 38, 255};
  } else if (pitchClass == 4) {
    lightColor_ = {6, 94, 255, 255};
  } else if (pitchClass == 0) {
    lightColor_ = {188, 126, 244, 255};
  }
  // The background flares and settles back to half brightness.
  lightBase_ = 1.0f;
  lightBaseDecay_ = 0.85f;
}

void BBHGame::playerDidEndStreak(BBHGamePlayer* player, int32_t) {
  if (player && player->scoreMultiplier() > 1 && actsOnBonusMode()) {
    if (const Ref<BBHGameView> view = gameView()) view->shakeWithForce({5, 0, 0});
  }
  if (havocMode_) exitHavocMode();
}

// ---- script operations -------------------------------------------------------------------------

Ref<BBHGameEntity> BBHGame::entityAtScenePath(const NSDictionary* settings) const {
  const auto path = settings ? castRef<NSString>(settings->objectForKey("scenePath")) : nullptr;
  return path ? childAtPath(path) : nullptr;
}

// A missing "player" is the first player.
Ref<BBHGamePlayer> BBHGame::playerFor(const NSDictionary* settings) const {
  const auto number = numberFor(settings, "player");
  const NSInteger index = number ? number->integerValue() : 0;
  if (!gamePlayers_ || index < 0 || NSUInteger(index) >= gamePlayers_->count()) return nullptr;
  return castRef<BBHGamePlayer>(gamePlayers_->objectAtIndex(NSUInteger(index)));
}

void BBHGame::attach(const Ref<BBHGameEntity>& entity, const Ref<BBHGameEntity>& parent, bool early) {
  if (!entity || !parent) return;
  parent->addChild(entity);
  if (early && !setupCompleted_) parent->attachNewChildren();
}

Ref<BBHGameEntity> BBHGame::addScene(const Ref<NSDictionary>& settings) {
  const auto scene = makeRef<BBHScene>(gameController(), settings);
  attach(scene, Ref<BBHGameEntity>(this), true);
  return scene;
}

Ref<BBHGameEntity> BBHGame::addLayer(const Ref<NSDictionary>& settings) {
  const Ref<BBHGameEntity> parent = entityAtScenePath(settings.get());
  if (!parent) {
    NSLog("ERROR: Layer with no parent scene! %@", settings);
    return nullptr;
  }
  const auto layer = makeEntityOfClassNamed("BBHLayer", kEntityInitializer, "addLayer:", gameController(), settings);
  attach(layer, parent, true);
  return layer;
}

Ref<BBHGameEntity> BBHGame::addSprite(const Ref<NSDictionary>& settings) {
  const auto sprite = makeEntityOfClassNamed("BBHSprite", kEntityInitializer, "addSprite:", gameController(), settings);
  const Ref<BBHGameEntity> parent = entityAtScenePath(settings.get());
  attach(sprite, parent ? parent : Ref<BBHGameEntity>(this), true);
  return sprite;
}

Ref<BBHGameEntity> BBHGame::addColumn(const Ref<NSDictionary>& settings) {
  const auto column = makeEntityOfClassNamed("BBHColumn", kEntityInitializer, "addColumn:", gameController(), settings);
  if (!column) return nullptr;
  const auto index = numberFor(settings.get(), "player");
  static CallSite<void(int32_t)> setPlayerIndex("setPlayerIndex:");
  setPlayerIndex(column.get(), index ? index->intValue() : 0);
  const Ref<BBHGamePlayer> player = playerFor(settings.get());
  const Ref<BBHGameEntity> parent = entityAtScenePath(settings.get());
  attach(column, parent ? parent : Ref<BBHGameEntity>(player), true);
  if (player) player->addColumn(column);
  return column;
}

Ref<BBHGameEntity> BBHGame::addScoreDisplay(const Ref<NSDictionary>& settings) {
  const auto display = makeEntityOfClassNamed("BBHScoreDisplay", "scoreDisplayWithGame:settings:", "addScoreDisplay:",
                                              gameController(), settings);
  const Ref<BBHGamePlayer> player = playerFor(settings.get());
  const auto property = settings ? castRef<NSString>(settings->objectForKey("property")) : nullptr;
  if (!display || !player || !property) return display;
  // The player places its displays; any other property leaves this one out of the tree.
  if (property->utf8() == "score") {
    player->setScoreDisplay(display);
  } else if (property->utf8() == "streak") {
    player->setStreakDisplay(display);
  } else if (property->utf8() == "multiplier") {
    player->setMultiplierDisplay(display);
  }
  return display;
}

Ref<BBHGameEntity> BBHGame::addStreakMeter(const Ref<NSDictionary>& settings) {
  const auto meter =
      makeEntityOfClassNamed("BBHStreakMeter", kEntityInitializer, "addStreakMeter:", gameController(), settings);
  if (!meter) return nullptr;
  if (const Ref<BBHGamePlayer> player = playerFor(settings.get())) {
    if (boolFor(settings.get(), "bright")) {
      player->setBrightStreakMeter(meter);
    } else {
      player->setDimStreakMeter(meter);
    }
  }
  const Ref<BBHGameEntity> parent = entityAtScenePath(settings.get());
  attach(meter, parent ? parent : Ref<BBHGameEntity>(this), false);
  return meter;
}

Ref<BBHGameEntity> BBHGame::addChallengeMeter(const Ref<NSDictionary>& settings) {
  const auto meter =
      makeEntityOfClassNamed("BBHChallengeMeter", kEntityInitializer, "addChallengeMeter:", gameController(), settings);
  if (!meter) return nullptr;
  const Ref<BBHGameEntity> parent = entityAtScenePath(settings.get());
  attach(meter, parent ? parent : Ref<BBHGameEntity>(this), false);
  if (gamePlayers_) {
    for (const id& player : *gamePlayers_) castRef<BBHGamePlayer>(player)->setChallengeMeter(meter);
  }
  return meter;
}

Ref<BBHGameEntity> BBHGame::addLiveRankDisplay(const Ref<NSDictionary>& settings) {
  const auto display =
      makeEntityOfClassNamed("BBHTextEntity", kEntityInitializer, "addLiveRankDisplay:", gameController(), settings);
  if (!display) return nullptr;
  if (const Ref<BBHGamePlayer> player = playerFor(settings.get())) player->setLiveRankDisplay(display);
  // After the player has placed it, so that the script's scene path has the last word.
  const Ref<BBHGameEntity> parent = entityAtScenePath(settings.get());
  attach(display, parent ? parent : Ref<BBHGameEntity>(this), false);
  return display;
}

Ref<BBHGameEntity> BBHGame::addAudioEntity(const Ref<NSDictionary>& settings) {
  const auto entity =
      makeEntityOfClassNamed("BBHAudioGameEntity", kEntityInitializer, "addAudioEntity:", gameController(), settings);
  const Ref<BBHGameEntity> parent = entityAtScenePath(settings.get());
  attach(entity, parent ? parent : Ref<BBHGameEntity>(this), false);
  return entity;
}

void BBHGame::addFeedbackEntity(const Ref<BBHGameEntity>& entity) {
  if (!entity || isTwoPeople()) return;
  const Ref<BBHGameEntity> layer = childAtPath("Game/FeedbackLayer");
  attach(entity, layer ? layer : Ref<BBHGameEntity>(this), false);
}

void BBHGame::mapNoteToFunction(const Ref<NSDictionary>& mapping) {
  const auto note = numberFor(mapping.get(), "note");
  const auto callback = mapping ? castRef<NSString>(mapping->objectForKey("callback")) : nullptr;
  if (!note || !callback) {
    NSLog("mapNoteToFunction: needs a note number and a callback name: %@", mapping);
    return;
  }
  if (midiEventMappers_) {
    midiEventMappers_->addObject(BBHMidiEventToGameEventMapper::mapperFromNoteToFunction(note->intValue(), callback));
  }
}

void BBHGame::setPlayerTouchRect(const Ref<NSDictionary>& settings) {
  const Ref<BBHGamePlayer> player = playerFor(settings.get());
  const auto rect = rectFromList(settings ? settings->objectForKey("rect") : nullptr);
  if (player && rect) player->setTouchRect(*rect);
}

void BBHGame::setGameControlsRect(const id& rect) {
  const auto area = rectFromList(rect);
  const Ref<BBHGameView> view = gameView();
  if (area && view) view->setGameControlsRect(*area);
}

void BBHGame::unlockTrack(const Ref<NSString>& uniqueID) {
  if (const Ref<BBHTrack> song = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(uniqueID)) song->setLocked(false);
}

// ---- bonus mode --------------------------------------------------------------------------------

void BBHGame::enterHavocMode() {
  if (!actsOnBonusMode()) return;
  havocMode_ = true;
  giveShader(childAtPath("Game/Columns/Paths").get(), "paths_havoc");
}

void BBHGame::exitHavocMode() {
  if (!actsOnBonusMode()) return;
  giveShader(childAtPath("Game/Columns/Paths").get(), "paths");
  havocMode_ = false;
}

// ---- pause -------------------------------------------------------------------------------------

void BBHGame::pause() {
  paused_ = true;
  if (audioPlayer_) audioPlayer_->pause();
  pauseBeginTime_ = currentTimeIntervalSinceReferenceDate();
}

void BBHGame::resume() {
  if (audioPlayer_) audioPlayer_->resume();
  paused_ = false;
  if (isOnlineGame()) {
    totalPauseTime_ += currentTimeIntervalSinceReferenceDate() - pauseBeginTime_;
    if (totalPauseTime_ > kLivePauseLimit) {
      if (BBHGameController* owner = controller()) owner->setGameShouldEnd(true);
    }
  }
  lastHitTime_ = NSDate::date();
}

// ---- teardown ----------------------------------------------------------------------------------

void BBHGame::teardown() {
  setupCompleted_ = false;
  removeAllChildren();
  cullDeadChildren();
  gamePlayers_ = nullptr;
  if (rootGameDriverEntity_) rootGameDriverEntity_->removeFromParent();
  rootGameDriverEntity_ = nullptr;
  if (track_) track_->eraseTaps();
  track_ = nullptr;
  // Scripts still holding the game find null from now on.
  if (luaContext_) luaContext_->setValueForKey(NSNull::null(), "game");
  luaContext_ = nullptr;
  if (audioPlayer_) audioPlayer_->stop();
  audioPlayer_ = nullptr;
  scriptHash_ = nullptr;
  gameSettings_ = nullptr;
  midiEventMappers_ = nullptr;
}

// ---- properties --------------------------------------------------------------------------------

bool BBHGame::challengeMode() const { return challengeMode_; }

bool BBHGame::isOnlineGame() const { return liveEnabled_; }

Ref<NSArray> BBHGame::players() const { return gamePlayers_; }

Ref<BBHGamePlayer> BBHGame::firstPlayer() const {
  return gamePlayers_ && gamePlayers_->count() > 0 ? castRef<BBHGamePlayer>(gamePlayers_->objectAtIndex(0)) : nullptr;
}

Ref<BBHTrack> BBHGame::track() const { return track_; }

// ---- registration ------------------------------------------------------------------------------

BOPBOP_REGISTER(BBHGame) {
  using G = BBHGame;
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
  cls.property<&G::feedbackSettings, &G::setFeedbackSettings>("feedbackSettings");
  cls.property<&G::midiEventMappers>("midiEventMappers");
  cls.property<&G::rootGameDriverEntity>("rootGameDriverEntity");
  cls.property<&G::useDefaultFeedback, &G::setUseDefaultFeedback>("useDefaultFeedback");
  cls.property<&G::useQuasarFeedback, &G::setUseQuasarFeedback>("useQuasarFeedback");
  cls.property<&G::defaultTapHitRadius, &G::setDefaultTapHitRadius>("defaultTapHitRadius");
  cls.property<&G::tapAndHoldThresholdDuration, &G::setTapAndHoldThresholdDuration>("tapAndHoldThresholdDuration");
  cls.property<&G::lastHitTime>("lastHitTime");
  cls.property<&G::engineVersion>("engineVersion");
  cls.property<&G::gameTime>("gameTime");
  cls.property<&G::lastFrameTime>("lastFrameTime");
  cls.property<&G::gameDuration>("gameDuration");
  cls.property<&G::gameDidReachEndOfSong>("gameDidReachEndOfSong");
  cls.property<&G::havocMode>("havocMode");
  cls.property<&G::setupCompleted>("setupCompleted");
  cls.property<&G::isPaused>("isPaused");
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
