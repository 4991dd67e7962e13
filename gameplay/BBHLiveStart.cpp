/*
 * Holds a live game at its start until the party sends the go, and takes that target back when the
 * start object is destroyed. A game that isn't live leaves the party alone throughout.
 */
#include "gameplay/BBHLiveStart.h"

#include "gameplay/BBHGameClock.h"
#include "gameplay/BBHLocalPartyController.h"

namespace {

BBHLocalPartyController* partyOf(const id& party) { return dynamic_cast<BBHLocalPartyController*>(party.get()); }

}  // namespace

BBHLiveStart::~BBHLiveStart() {
  if (!live_) return;
  const id party = BBHLocalPartyController::letsParty();
  if (BBHLocalPartyController* controller = partyOf(party)) controller->setGoTargetSelector(nullptr, Selector());
}

bool BBHLiveStart::holdForTheGo(const id& game, Selector go, BBHGameClock& clock, const Ref<NSString>& songID,
                                bool& paused) const {
  if (!live_) return false;
  // This reference keeps the party alive while the plain pointer taken from it is in use.
  const id party = BBHLocalPartyController::letsParty();
  BBHLocalPartyController* controller = partyOf(party);
  // An object of another class also counts as no party; the clock and `paused` are still untouched
  // here.
  if (!controller) return false;
  if (clock.song()) clock.song()->start();
  paused = true;
  controller->setGoTargetSelector(game, go);
  controller->justSayWhenForSong(songID);
  // The wait for the go is the game's first pause.
  clock.pauseSong();
  return true;
}
