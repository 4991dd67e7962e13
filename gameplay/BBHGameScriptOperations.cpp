// The script's operations, in the order of the script interface:
//   helpers · entities · feedback and notes · touch areas and songs

#include "gameplay/BBHGameScriptOperations.h"

#include <optional>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameView.h"
#include "gameplay/BBHMidiEventToGameEventMapper.h"
#include "gameplay/EntityByClassName.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/SettingsList.h"
#include "platform/runtime/CallSite.h"
#include "scene/BBHScene.h"
#include "songs/BBHLocalTrackDatabase.h"

namespace {

// x, y, width and height from four numbers.
std::optional<CGRect> rectFromList(const id& value) {
  // Any other count, or one element that is not a number, rejects the whole list, so callers never
  // apply a half-read rectangle.
  const SettingsList list(value);
  if (list.count() != 4) return std::nullopt;
  float parts[4];
  for (NSUInteger i = 0; i < 4; ++i) {
    const auto number = castRef<NSNumber>(list.objectAtIndex(i));
    if (!number) return std::nullopt;
    parts[i] = number->floatValue();
  }
  return CGRectMake(parts[0], parts[1], parts[2], parts[3]);
}

}  // namespace

// ---- helpers -----------------------------------------------------------------------------------

Ref<BBHGameEntity> BBHGameScriptOperations::theGame() const { return Ref<BBHGameEntity>(&game_); }

// A scene path that leads nowhere counts as no path, so the entity then goes under `otherwise`. A
// null entity is accepted and ignored, which lets callers pass on the result of make unchecked.
void BBHGameScriptOperations::attach(const Ref<BBHGameEntity>& entity, const NSDictionary* settings,
                                     const Ref<BBHGameEntity>& otherwise, Joining joining) {
  const Ref<BBHGameEntity> atPath = entityAtScenePath(settings);
  const Ref<BBHGameEntity>& parent = atPath ? atPath : otherwise;
  if (!entity || !parent) return;
  parent->addChild(entity);
  // addChild only queues the child with its parent. Taking it in here lets the next script line
  // find it by path, for example a sprite whose scenePath names a layer added just before. Once
  // setup is completed the parent's own update does this.
  if (joining == Joining::AtOnceDuringSetup && !game_.setupCompleted()) parent->attachNewChildren();
}

// The path is resolved from the game, not from the entity being added. Null covers missing
// settings, a path that is not a string and a path without an entity.
Ref<BBHGameEntity> BBHGameScriptOperations::entityAtScenePath(const NSDictionary* settings) const {
  const auto path = settings ? castRef<NSString>(settings->objectForKey("scenePath")) : nullptr;
  return path ? game_.childAtPath(path) : nullptr;
}

// An index outside the players answers null rather than the first player: with one player,
// "player" 1 finds nobody, while settings without the key find player 0. Callers have to handle
// the null.
Ref<BBHGamePlayer> BBHGameScriptOperations::playerFor(const NSDictionary* settings) const {
  const auto number = settingsNumber(settings, "player");
  const NSInteger index = number ? number->integerValue() : 0;
  const Ref<NSArray> players = game_.players();
  if (!players || index < 0 || NSUInteger(index) >= players->count()) return nullptr;
  return castRef<BBHGamePlayer>(players->objectAtIndex(NSUInteger(index)));
}

// The class is looked up by its name and receives the game's controller, not the game, as its
// owner argument.
Ref<BBHGameEntity> BBHGameScriptOperations::make(const char* className, const char* maker, const char* operation,
                                                 const Ref<NSDictionary>& settings) {
  return makeEntityOfClassNamed(className, maker, operation, game_.gameController(), settings);
}

// ---- entities ----------------------------------------------------------------------------------

Ref<BBHGameEntity> BBHGameScriptOperations::addScene(const Ref<NSDictionary>& settings) {
  // Scenes are constructed directly and always go under the game. The settings are kept from
  // attach, so a scenePath in them does not move the scene.
  const auto scene = makeRef<BBHScene>(game_.gameController(), settings);
  attach(scene, nullptr, theGame(), Joining::AtOnceDuringSetup);
  return scene;
}

Ref<BBHGameEntity> BBHGameScriptOperations::addLayer(const Ref<NSDictionary>& settings) {
  // Checked before the layer is made, since a layer has no fallback parent: attach below gets null
  // for `otherwise` and would leave the layer outside the tree.
  if (!entityAtScenePath(settings.get())) {
    NSLog("ERROR: Layer with no parent scene! %@", settings);
    return nullptr;
  }
  const auto layer = make("BBHLayer", kEntityInitializer, "addLayer:", settings);
  attach(layer, settings.get(), nullptr, Joining::AtOnceDuringSetup);
  return layer;
}

Ref<BBHGameEntity> BBHGameScriptOperations::addSprite(const Ref<NSDictionary>& settings) {
  const auto sprite = make("BBHSprite", kEntityInitializer, "addSprite:", settings);
  attach(sprite, settings.get(), theGame(), Joining::AtOnceDuringSetup);
  return sprite;
}

Ref<BBHGameEntity> BBHGameScriptOperations::addColumn(const Ref<NSDictionary>& settings) {
  const auto column = make("BBHColumn", kEntityInitializer, "addColumn:", settings);
  if (!column) return nullptr;
  const auto index = settingsNumber(settings.get(), "player");
  // The column is held here as a plain entity, so the index is sent by selector. It is set before
  // the column joins the tree, and defaults to 0 just as playerFor does.
  static CallSite<void(int32_t)> setPlayerIndex("setPlayerIndex:");
  setPlayerIndex(column.get(), index ? index->intValue() : 0);
  const Ref<BBHGamePlayer> player = playerFor(settings.get());
  // The player is itself an entity and is the column's parent unless a scene path says otherwise.
  // With neither, the column is still answered to the script but joins no tree.
  attach(column, settings.get(), player, Joining::AtOnceDuringSetup);
  // Separate from the tree: a column placed elsewhere by its scene path still has to be registered
  // with the player it belongs to.
  if (player) player->addColumn(column);
  return column;
}

Ref<BBHGameEntity> BBHGameScriptOperations::addScoreDisplay(const Ref<NSDictionary>& settings) {
  const auto display = make("BBHScoreDisplay", "scoreDisplayWithGame:settings:", "addScoreDisplay:", settings);
  const Ref<BBHGamePlayer> player = playerFor(settings.get());
  const auto property = settings ? castRef<NSString>(settings->objectForKey("property")) : nullptr;
  // The display is answered even when there is no player or property to connect it to. Nothing is
  // attached in this method, so a scenePath has no effect on where the display goes.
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

Ref<BBHGameEntity> BBHGameScriptOperations::addStreakMeter(const Ref<NSDictionary>& settings) {
  const auto meter = make("BBHStreakMeter", kEntityInitializer, "addStreakMeter:", settings);
  if (!meter) return nullptr;
  // Without a matching player the meter still joins the tree below, but no player is given it. A
  // player has one bright and one dim meter, so showing both takes two calls.
  if (const Ref<BBHGamePlayer> player = playerFor(settings.get())) {
    if (settingsBool(settings.get(), "bright")) {
      player->setBrightStreakMeter(meter);
    } else {
      player->setDimStreakMeter(meter);
    }
  }
  attach(meter, settings.get(), theGame(), Joining::AtNextUpdate);
  return meter;
}

Ref<BBHGameEntity> BBHGameScriptOperations::addChallengeMeter(const Ref<NSDictionary>& settings) {
  const auto meter = make("BBHChallengeMeter", kEntityInitializer, "addChallengeMeter:", settings);
  if (!meter) return nullptr;
  // Attached once, before the players are told of it, because they all share this one meter. The
  // "player" setting plays no part here.
  attach(meter, settings.get(), theGame(), Joining::AtNextUpdate);
  if (const Ref<NSArray> players = game_.players()) {
    for (const id& object : *players) {
      if (const auto player = castRef<BBHGamePlayer>(object)) player->setChallengeMeter(meter);
    }
  }
  return meter;
}

Ref<BBHGameEntity> BBHGameScriptOperations::addLiveRankDisplay(const Ref<NSDictionary>& settings) {
  const auto display = make("BBHTextEntity", kEntityInitializer, "addLiveRankDisplay:", settings);
  if (!display) return nullptr;
  if (const Ref<BBHGamePlayer> player = playerFor(settings.get())) player->setLiveRankDisplay(display);
  // After the player has placed it under "Game/Score": a child waits only at the parent it was
  // last added to, so the script's scene path (or the game) is where it stays.
  attach(display, settings.get(), theGame(), Joining::AtNextUpdate);
  return display;
}

Ref<BBHGameEntity> BBHGameScriptOperations::addAudioEntity(const Ref<NSDictionary>& settings) {
  const auto entity = make("BBHAudioGameEntity", kEntityInitializer, "addAudioEntity:", settings);
  // Needs no null check of its own, as attach ignores an entity that could not be made.
  attach(entity, settings.get(), theGame(), Joining::AtNextUpdate);
  return entity;
}

// ---- feedback and notes ------------------------------------------------------------------------

void BBHGameScriptOperations::addFeedbackEntity(const Ref<BBHGameEntity>& entity) {
  // With two people the players draw their feedback themselves.
  if (!entity || game_.isTwoPeople()) return;
  // A theme need not have a feedback layer; without one the entity goes directly under the game.
  const Ref<BBHGameEntity> layer = game_.childAtPath("Game/FeedbackLayer");
  attach(entity, nullptr, layer ? layer : theGame(), Joining::AtNextUpdate);
}

void BBHGameScriptOperations::mapNoteToFunction(const Ref<NSDictionary>& mapping) {
  // Both parts are required, and an incomplete mapping is logged and dropped. The callback is kept
  // by name and is not looked up in the script here.
  const auto note = settingsNumber(mapping.get(), "note");
  const auto callback = mapping ? castRef<NSString>(mapping->objectForKey("callback")) : nullptr;
  if (!note || !callback) {
    NSLog("mapNoteToFunction: needs a note number and a callback name: %@", mapping);
    return;
  }
  // Each call appends a mapper, so mapping the same note twice leaves two entries in the list
  // instead of replacing the first.
  if (const Ref<NSMutableArray>& mappers = game_.midiEventMappers()) {
    mappers->addObject(BBHMidiEventToGameEventMapper::mapperFromNoteToFunction(note->intValue(), callback));
  }
}

// ---- touch areas and songs ---------------------------------------------------------------------

void BBHGameScriptOperations::setPlayerTouchRect(const Ref<NSDictionary>& settings) {
  const Ref<BBHGamePlayer> player = playerFor(settings.get());
  // A missing player or a malformed rectangle leaves the present touch area as it was.
  const auto rect = rectFromList(settings ? settings->objectForKey("rect") : nullptr);
  if (player && rect) player->setTouchRect(*rect);
}

void BBHGameScriptOperations::setGameControlsRect(const id& rect) {
  const auto area = rectFromList(rect);
  // The view can be absent, in which case the rectangle is dropped and not kept for a later view.
  const Ref<BBHGameView> view = game_.gameView();
  if (area && view) view->setGameControlsRect(*area);
}

void BBHGameScriptOperations::unlockTrack(const Ref<NSString>& uniqueID) {
  // An identifier the local database does not know changes nothing, and no error reaches the
  // script.
  if (const Ref<BBHTrack> song = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(uniqueID)) song->setLocked(false);
}
