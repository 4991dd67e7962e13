#pragma once
// The part of a live-room game that reports the player's score to the room while the song plays;
// a child of the game in its entity tree.

#include "scene/BBHGameEntity.h"

class BBHLivePlayMonitor : public BBHGameEntity {
  BOPBOP_CLASS(BBHLivePlayMonitor, BBHGameEntity)

  // initWithGame: with the game controller.
  explicit BBHLivePlayMonitor(const id& gameController) : BBHGameEntity(gameController) {}
};
