/*
 * Copies and sorts the player's notes, then offers them one by one to the player's lanes. A note
 * first gets the settings that need no lane; a lane that claims it then supplies shader, type and
 * perhaps a time window. The game may be absent, in which case the steps that read it are skipped.
 */
#include "gameplay/BBHTapAssignment.h"

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTap.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"

namespace {

// Where a note's quad waits before its lane moves it.
constexpr vec3_s kWaitingQuadPosition{50, 415, 0};

bool claims(const BBHColumn& column, const BBHTap& tap, bool shakesDisabled) {
  if (shakesDisabled && column.claimedNoteTapType() != BBHTap::kPlain) return false;
  bool match = column.claimedNote() == tap.note();
  if (!match && shakesDisabled) {
    // Without shakes a lane also takes notes by place: claimedNote 64 gives (64 % 12) / 2 = 2, so
    // a note whose columnIndex is 2 matches.
    const auto index = castRef<NSNumber>(tap.attributeForKey("columnIndex"));
    match = index && index->intValue() == (column.claimedNote() % 12) / 2;
  }
  // claimedNoteWindowDuration is compared as an end time, not a length: with 1 and 3 a note at 2
  // fits, while notes at 1 and 3 do not.
  return match && tap.startTime() > column.claimedNoteWindowStartTime() &&
         tap.startTime() < column.claimedNoteWindowDuration();
}

}  // namespace

Ref<NSMutableArray> assignTapsToColumns(BBHGamePlayer& player, const Ref<NSArray>& taps) {
  auto sorted = NSMutableArray::array();
  if (!taps) return sorted;
  sorted->addObjectsFromArray(taps);
  sorted->sortUsingComparator([](const id& a, const id& b) {
    const auto* first = dynamic_cast<const BBHTap*>(a.get());
    const auto* second = dynamic_cast<const BBHTap*>(b.get());
    return first && second ? first->compareStartTime(second) : NSOrderedSame;
  });
  if (sorted->count() == 0) return sorted;
  if (player.columns()->count() == 0) NSLog("Error setting up taps: no columns\n");
  const id controller = player.gameController();
  const auto* gameController = dynamic_cast<BBHGameController*>(controller.get());
  const BBHGame* game = gameController ? gameController->game().get() : nullptr;
  const bool shakesDisabled = game && game->shakesDisabled();
  // The list runs latest first, so counting down adds the earliest note to its lane first; index 0
  // is the latest note.
  for (NSUInteger i = sorted->count(); i-- > 0;) {
    auto* tap = dynamic_cast<BBHTap*>(sorted->objectAtIndex(i).get());
    if (!tap) continue;
    tap->setIndex(int32_t(i));
    tap->setDelegate(id(&player));
    if (game) tap->setTouchRadius(game->defaultTapHitRadius());
    tap->setGameController(controller);
    tap->mesh()->setPosition(kWaitingQuadPosition);
    tap->setTimeWindow(double(2.4f));
    for (const id& object : *player.columns()) {
      const auto column = castRef<BBHColumn>(object);
      if (!column || !claims(*column, *tap, shakesDisabled)) continue;
      tap->setShader(column->tapShader());
      tap->setParentColumn(column);
      tap->setType(column->claimedNoteTapType());
      if (column->timeWindow() > 0) tap->setTimeWindow(column->timeWindow());
      // Tested after the lane's type is set, so a shake note stays a shake however long it lasts.
      if (tap->type() == BBHTap::kPlain && game && tap->duration() >= game->tapAndHoldThresholdDuration()) {
        tap->setType(BBHTap::kHold);
      }
      column->addTap(Ref<BBHTap>(tap));
      break;
    }
  }
  return sorted;
}
