#pragma once
// The local player whose touches and shakes are recorded, so that a friend can be challenged
// with the game afterwards.

#include "gameplay/BBHGamePlayer.h"

class BBHRecordableGamePlayer : public BBHGamePlayer {
  BOPBOP_CLASS(BBHRecordableGamePlayer, BBHGamePlayer)

  explicit BBHRecordableGamePlayer(const id& gameController) : BBHGamePlayer(gameController) {}
};
