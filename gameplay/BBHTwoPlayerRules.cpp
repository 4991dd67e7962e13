/*
 * Turns the two players' scores into a bonus chance for the one behind and a winner for the
 * closing announcement. The catch-up is worked out anew from the current scores on every call and
 * keeps no state. The announcement is held to one per object by a flag that setPlayers does not
 * clear.
 */
#include "gameplay/BBHTwoPlayerRules.h"

#include <algorithm>
#include <cstdlib>

#include "gameplay/BBHGamePlayer.h"

namespace {

constexpr float kCatchUpPointsPerLikelihood = 100000.0f;
constexpr float kMostCatchUpLikelihood = 0.2f;

// A null array or a missing player counts as a score of 0.
int32_t scoreOf(const NSArray* players, NSUInteger index) {
  const auto player = players && index < players->count() ? castRef<BBHGamePlayer>(players->objectAtIndex(index)) : nullptr;
  return player ? player->score() : 0;
}

}  // namespace

void BBHTwoPlayerRules::updateCatchUp(const NSArray& players) {
  const auto first = castRef<BBHGamePlayer>(players.objectAtIndex(0));
  const auto second = castRef<BBHGamePlayer>(players.objectAtIndex(1));
  if (!first || !second) return;
  const int32_t s0 = first->score(), s1 = second->score();
  const Ref<BBHGamePlayer>& leader = s0 > s1 ? first : second;
  const Ref<BBHGamePlayer>& trailer = s0 > s1 ? second : first;
  // Subtracts in 64 bits, as 2000000000 − (−2000000000) would overflow an int32_t.
  const float difference = static_cast<float>(std::llabs(static_cast<long long>(s0) - s1));
  leader->setBonusTapLikelihood(0.0f);
  trailer->setBonusTapLikelihood(std::min(difference / kCatchUpPointsPerLikelihood, kMostCatchUpLikelihood));
}

const char* BBHTwoPlayerRules::winnerAnnouncementDue(bool nearEnd) noexcept {
  if (!hasTwoPlayers() || !nearEnd || gameEndingAnnounced_) return nullptr;
  // Set only past the guards, so early calls do not use up the announcement.
  gameEndingAnnounced_ = true;
  return challengeMode_ ? "announceChallengeWinner" : "announceTwoPlayerWinner";
}

int32_t BBHTwoPlayerRules::winner(const NSArray* players) { return scoreOf(players, 1) > scoreOf(players, 0) ? 1 : 0; }
