#pragma once
// One running game, the root of its entity tree. The controller drives it through the members
// below: built and set up from the game settings, started, ticked by the heartbeat, paused and
// resumed, finished, stopped and torn down. The song, players, script host and the game-level
// rules are filled in by the game session itself; until then these are the plain forms of each
// step.

#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHGameEntity.h"

class BBHGameController;
class NSTimer;

class BBHGame : public BBHGameEntity {
  BOPBOP_CLASS(BBHGame, BBHGameEntity)

  // initWithGameController:settings: keeps a copy of the settings.
  BBHGame(BBHGameController* gameController, const Ref<NSDictionary>& settings);

  virtual void setup();
  virtual void start();
  // Stops the song.
  virtual void stop();
  // Empties the tree.
  virtual void teardown();
  // One frame.
  virtual void tick(NSTimer* timer);
  virtual void pause();
  virtual void resume();
  bool isPaused() const noexcept { return paused_; }
  // The script event "playerCompletedGame" with the first player.
  virtual void finish();

  virtual void enterHavocMode();
  virtual void exitHavocMode();
  bool havocMode() const noexcept { return havocMode_; }

  // Song seconds of the current frame, and how long the game runs.
  virtual double gameTime() const;
  virtual double gameDuration() const;

  // Calls a function of the game's script with the arguments.
  virtual void callFunctionArguments(std::string_view name, const Ref<NSArray>& arguments);

  const Ref<NSDictionary>& settings() const noexcept { return gameSettings_; }
  const Ref<NSString>& scriptHash() const noexcept { return scriptHash_; }
  virtual bool challengeMode() const;
  // Index 0 is the local player, 1 the second player or the replayed opponent.
  virtual Ref<NSArray> players() const;
  // The song.
  virtual id track() const;

 private:
  Ref<NSDictionary> gameSettings_;
  Ref<NSMutableArray> gamePlayers_ = NSMutableArray::array();
  Ref<NSString> scriptHash_;
  bool paused_ = false;
  bool havocMode_ = false;
};
