#pragma once
// Plays an input script into a running game through the UI layer's injection, as fingers and
// keys would: step() after every heartbeat sends what has become due. A touch is due once the
// song time the game view stamps on new touches (its previous frame) has reached the action's
// time, a shake once the game's time has, each within half a heartbeat, so that a scripted note
// lands on the frame nearest its time.
//
// A game left 30 s without a hit pauses itself; the script's player then carries on as a person
// would: a touch on the pause area brings the pause menu, whose "Resume" it presses.

#include <cstdint>
#include <vector>

#include "app/play/InputScript.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameView.h"

class ScriptedInput {
 public:
  ScriptedInput(std::vector<InputAction> actions, Ref<BBHGame> game, Ref<BBHGameView> view)
      : actions_(std::move(actions)), game_(std::move(game)), view_(std::move(view)) {}

  void step();

 private:
  struct Release {
    uint64_t finger;
    double at;
    CGPoint point;
  };

  void send(const InputAction& action);
  void resumeWhenPaused();

  std::vector<InputAction> actions_;
  size_t next_ = 0;
  std::vector<Release> releases_;
  uint64_t nextFinger_ = 1;
  Ref<BBHGame> game_;
  Ref<BBHGameView> view_;
};
