#pragma once
// What a live game reports to the room: its first player's score and perfection rating.

#include <cstdint>
#include <optional>

class BBHGame;

struct LiveGameScore {
  int32_t score = 0;
  int32_t perfection = 0;
};

// Nothing when there is no game or it has no first player.
std::optional<LiveGameScore> liveGameScore(BBHGame* game);
