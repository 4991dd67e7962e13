/*
 * Gets a game's song going and its loading view out of the way through delayed calls. start()
 * schedules both, unless a live game has a party to wait for; then go() schedules them later, with
 * resume in place of start. The song and intro blocks hold the game weakly and do nothing if it
 * has gone.
 */
#include "gameplay/BBHGameStart.h"

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameApplicationDelegate.h"
#include "gameplay/BBHGameClock.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHLocalPartyController.h"
#include "platform/foundation/NSDelayedPerforming.h"

namespace {

// The party comes as a plain object; the cast gives null both when there is none and when it is of
// another class, and callers treat the two alike.
BBHLocalPartyController* partyOf(const id& party) { return dynamic_cast<BBHLocalPartyController*>(party.get()); }

}  // namespace

BBHGameStart::~BBHGameStart() {
  if (!live_) return;
  const id party = BBHLocalPartyController::letsParty();
  if (BBHLocalPartyController* controller = partyOf(party)) controller->setGoTargetSelector(nullptr, Selector());
}

void BBHGameStart::start(BBHGame& game, BBHGameClock& clock, bool challenge, bool& paused) const {
  if (!holdForTheGo(game, clock, paused)) {
    scheduleLoadingViewRemoval(game);
    scheduleSong(game, "startSong", &BBHGameSongPlayer::start);
  }
  if (challenge) {
    // The intro is timed from start() whether or not the song was held. At 0.4 s it falls after
    // the normal song start at 0.25 s.
    const Weak<BBHGame> weak(&game);
    NSDelayedPerforming::performAfterDelay(&game, Selector("showChallengeIntroDialog"), nullptr, kChallengeIntroDelay, [weak] {
      const Ref<BBHGame> alive = weak.lock();
      if (auto* owner = alive ? dynamic_cast<BBHGameController*>(alive->gameController().get()) : nullptr) {
        owner->showChallengeIntroDialog();
      }
    });
  }
}

void BBHGameStart::go(BBHGame& game, BBHGameClock& clock, bool& paused) {
  paused = false;
  clock.forgetPause();
  scheduleLoadingViewRemoval(game);
  scheduleSong(game, "resumeSong", &BBHGameSongPlayer::resume);
}

bool BBHGameStart::holdForTheGo(BBHGame& game, BBHGameClock& clock, bool& paused) const {
  if (!live_) return false;
  const id party = BBHLocalPartyController::letsParty();
  BBHLocalPartyController* controller = partyOf(party);
  if (!controller) return false;
  // Started directly and paused below, so that go() has a song to resume.
  if (clock.song()) clock.song()->start();
  paused = true;
  controller->setGoTargetSelector(id(&game), Selector("syncedStart"));
  const Ref<BBHTrack> track = game.track();
  controller->justSayWhenForSong(track ? track->uniqueID() : nullptr);
  clock.pauseSong();
  return true;
}

void BBHGameStart::scheduleLoadingViewRemoval(BBHGame& game) {
  const id delegate = BBHGameApplicationDelegate::sharedDelegate();
  NSDelayedPerforming::performAfterDelay(&game, Selector("removeLoadingView:"), nullptr, kLoadingViewDelay, [delegate] {
    if (auto* application = dynamic_cast<BBHGameApplicationDelegate*>(delegate.get())) application->removeLoadingView(nullptr);
  });
}

void BBHGameStart::scheduleSong(BBHGame& game, const char* name, void (BBHGameSongPlayer::*action)()) {
  const Weak<BBHGame> weak(&game);
  NSDelayedPerforming::performAfterDelay(&game, Selector(name), nullptr, kSongStartDelay, [weak, action] {
    const Ref<BBHGame> alive = weak.lock();
    // The song is looked up when the call fires, so a player dropped during the delay is skipped.
    if (alive && alive->audioPlayer()) (alive->audioPlayer().get()->*action)();
  });
}
