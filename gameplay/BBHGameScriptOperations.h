#pragma once
// What the theme script asks of the game to build its scene, done on the game's behalf: the
// entities made by class name from a settings dictionary and placed in the tree, the note
// mappings, the touch areas and the unlock of a song. The game forwards its script selectors
// here; a new "add" operation is one more method that makes its entity and calls attach.

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHGameEntity.h"

class BBHGame;
class BBHGamePlayer;

class BBHGameScriptOperations {
 public:
  explicit BBHGameScriptOperations(BBHGame& game) : game_(game) {}

  // Each makes its entity from the settings and answers it, or nil when it could not be made.
  Ref<BBHGameEntity> addScene(const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> addLayer(const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> addSprite(const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> addColumn(const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> addScoreDisplay(const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> addStreakMeter(const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> addChallengeMeter(const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> addLiveRankDisplay(const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> addAudioEntity(const Ref<NSDictionary>& settings);
  void addFeedbackEntity(const Ref<BBHGameEntity>& entity);
  void mapNoteToFunction(const Ref<NSDictionary>& mapping);
  void setPlayerTouchRect(const Ref<NSDictionary>& settings);
  void setGameControlsRect(const id& rect);
  void unlockTrack(const Ref<NSString>& uniqueID);

 private:
  // When an entity joins its parent: scenes, layers, sprites and columns at once while the script
  // builds the game, so that its later lines find them by path; everything else, and everything
  // after setup, at the parent's next update.
  enum class Joining { AtOnceDuringSetup, AtNextUpdate };

  // Under the entity at the settings' "scenePath", else under `otherwise`; nothing without either.
  void attach(const Ref<BBHGameEntity>& entity, const NSDictionary* settings, const Ref<BBHGameEntity>& otherwise,
              Joining joining);
  Ref<BBHGameEntity> entityAtScenePath(const NSDictionary* settings) const;
  // The player of the settings' "player" index; a missing one is the first player.
  Ref<BBHGamePlayer> playerFor(const NSDictionary* settings) const;
  Ref<BBHGameEntity> make(const char* className, const char* maker, const char* operation,
                          const Ref<NSDictionary>& settings);
  Ref<BBHGameEntity> theGame() const;

  BBHGame& game_;
};
