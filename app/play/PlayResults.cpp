/*
 * Builds the results text from the game's players, one formatted line each. parseResults in the
 * play tests reads the same nine fields back with sscanf, so the wording and order of the format
 * have to match there.
 */
#include "app/play/PlayResults.h"

#include <cstdio>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGamePlayer.h"

namespace {

std::string playerResultLine(int number, const BBHGamePlayer& player) {
  const NSUInteger notes = player.taps() ? player.taps()->count() : 0;
  // A player without notes hit none of them.
  const double percentage = notes == 0 ? 0.0 : double(player.hitPercentage()) * 100.0;
  char line[256];
  std::snprintf(line, sizeof line,
                "player %d: score %d, best streak %d, last streak %d, multiplier %d, hits %d of %lu (%.1f%%), "
                "perfection %d\n",
                number, player.score(), player.bestStreak(), player.currentStreak(), player.scoreMultiplier(),
                player.totalHit(), static_cast<unsigned long>(notes), percentage, player.perfectionRating());
  return line;
}

}  // namespace

std::string gameResults(const BBHGame& game) {
  std::string text;
  const Ref<NSArray> players = game.players();
  if (!players) return text;
  int number = 1;
  for (const id& object : *players) {
    // The number counts only the objects that are players, so the lines run 1, 2 without gaps.
    if (const auto* player = dynamic_cast<const BBHGamePlayer*>(object.get())) text += playerResultLine(number++, *player);
  }
  return text;
}
