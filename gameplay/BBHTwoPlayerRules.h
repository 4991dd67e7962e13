#pragma once
// What the number of players decides: whether two people share the device (not a challenge),
// the trailing person's chance of bonus notes, and the winner's announcement at the end of a
// two-player game.

#include <cstdint>

#include "platform/foundation/NSArray.h"

class BBHTwoPlayerRules {
 public:
  // Any count is taken; starters give 1 or 2.
  void setPlayers(int32_t numberOfPlayers, bool challengeMode) noexcept {
    numberOfPlayers_ = numberOfPlayers;
    challengeMode_ = challengeMode;
  }
  int32_t numberOfPlayers() const noexcept { return numberOfPlayers_; }
  bool challengeMode() const noexcept { return challengeMode_; }
  bool hasTwoPlayers() const noexcept { return numberOfPlayers_ > 1; }
  // Two people on one device: they share the screen, get no shake notes, no bonus mode at game
  // level and no game-level hit feedback.
  bool isTwoPeople() const noexcept { return hasTwoPlayers() && !challengeMode_; }

  // The leader's bonus-note likelihood becomes 0, the other's |s0 − s1| / 100000, at most 0.2;
  // a tie makes player 1 the leader. Two players only.
  static void updateCatchUp(const NSArray& players);

  // The script function that announces the winner, the first time a two-player game is near its
  // end; nullptr otherwise.
  const char* winnerAnnouncementDue(bool nearEnd) noexcept;
  // The announcement's argument: 1 when player 1 is strictly ahead, else 0.
  static int32_t winner(const NSArray* players);

 private:
  int32_t numberOfPlayers_ = 0;
  bool challengeMode_ = false;
  bool gameEndingAnnounced_ = false;
};
