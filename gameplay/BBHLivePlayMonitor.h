#pragma once
// The part of a live-room game that reports the local player's score while the song plays: to the
// room's party every frame, to the live service at a fixed interval. From their answers it keeps
// the player's rank, shows it on the player's live rank text and gives a player who is behind a
// chance of bonus notes. A child of the game in its entity tree.

#include <cstdint>

#include "scene/BBHGameEntity.h"

class BBHGame;
class BBHGamePlayer;
class NSArray;
class NSNotification;

class BBHLivePlayMonitor : public BBHGameEntity {
  BOPBOP_CLASS(BBHLivePlayMonitor, BBHGameEntity)

  // initWithGame: with the game controller: observes the live service's rank answers and becomes
  // the party's score-update target.
  static Ref<BBHLivePlayMonitor> create(const id& gameController);
  ~BBHLivePlayMonitor() override;

  // No base update: the monitor has no children or animation of its own.
  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  void rankReceived(NSNotification* notification);
  void scoreboardReceived(NSNotification*) {}
  // The other players' scoreboard entries, from the party.
  void scoreboardUpdated(const Ref<NSArray>& scoreboard);
  void didUpdateRank(int32_t rank);

  int32_t updateInterval() const noexcept { return updateInterval_; }
  double timeToNextUpdate() const noexcept { return timeToNextUpdate_; }
  int32_t rank() const noexcept { return rank_; }
  int32_t totalPlayers() const noexcept { return totalPlayers_; }

 private:
  explicit BBHLivePlayMonitor(const id& gameController) : BBHGameEntity(gameController) {}
  Ref<BBHGame> game();
  Ref<BBHGamePlayer> localPlayer();

  int32_t updateInterval_ = 0;
  double timeToNextUpdate_ = 0;
  int32_t rank_ = 0;
  int32_t totalPlayers_ = 1;
};
