/*
 * Reads score and perfection rating from the game's first player; a null game, null list or first
 * object of another class yields nothing.
 */
#include "net/Networking/Live/LiveGameScore.h"

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGamePlayer.h"
#include "platform/foundation/NSArray.h"

std::optional<LiveGameScore> liveGameScore(BBHGame* game) {
  const Ref<NSArray> players = game ? game->players() : nullptr;
  const auto player = castRef<BBHGamePlayer>(players ? players->firstObject() : nullptr);
  if (!player) return std::nullopt;
  return LiveGameScore{player->score(), player->perfectionRating()};
}
