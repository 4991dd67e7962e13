/*
 * Counts down to periodic score reports, hands the game to the party on every update and turns
 * what comes back into a rank. Rank answers arrive through the notification centre and the other
 * players' entries through the party's target and selector; both paths end in didUpdateRank. The
 * game and player are looked up afresh through the controller, so either may be null at any step.
 * What create links, the destructor unlinks.
 */
#include "gameplay/BBHLivePlayMonitor.h"

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHLiveNotifications.h"
#include "gameplay/BBHLiveScoreReporter.h"
#include "gameplay/BBHLocalPartyController.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHGameSettingsKeys.h"

namespace {

// The report interval when the settings name none, or one too short to mean an interval.
constexpr int32_t kDefaultUpdateInterval = 15;

const Selector kScoreboardUpdated("scoreboardUpdated:");
const Selector kSetText("setText:");

// Null for no party and for an object of another kind. The pointer is borrowed, so callers keep
// the id in a local while they use it.
BBHLocalPartyController* partyOf(const id& party) { return dynamic_cast<BBHLocalPartyController*>(party.get()); }

// Answers and scoreboards come from other devices: a number or decimal text, anything else 0.
int32_t integerOf(const id& value) {
  if (const auto number = castRef<NSNumber>(value)) return number->intValue();
  if (const auto text = castRef<NSString>(value)) return text->intValue();
  return 0;
}

}  // namespace

Ref<BBHLivePlayMonitor> BBHLivePlayMonitor::create(const id& gameController) {
  Ref<BBHLivePlayMonitor> monitor(new BBHLivePlayMonitor(gameController));
  BBHLivePlayMonitor* self = monitor.get();
  // The centre stops calling an observer that has gone, so the raw link cannot dangle.
  const auto center = NSNotificationCenter::defaultCenter();
  // A Ref captured here would let the centre keep the monitor alive, and the destructor that
  // unlinks it would not run.
  center->addObserver(monitor, [self](NSNotification* note) { self->rankReceived(note); },
                      std::string(kVorLiveNotificationDidReceiveLiveRank), nullptr);
  center->addObserver(monitor, [self](NSNotification* note) { self->scoreboardReceived(note); },
                      std::string(kVorLiveNotificationDidReceiveLiveScoreboard), nullptr);
  const id party = BBHLocalPartyController::letsParty();
  if (BBHLocalPartyController* controller = partyOf(party)) controller->setScoreUpdateTargetSelector(monitor, kScoreboardUpdated);
  return monitor;
}

BBHLivePlayMonitor::~BBHLivePlayMonitor() {
  // This stands before the early return below, so the centre is left even when there is no party.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // A later game's monitor may have taken the party's target since; that one stays.
  const id party = BBHLocalPartyController::letsParty();
  BBHLocalPartyController* controller = partyOf(party);
  if (!controller) return;
  const id target = controller->scoreUpdateTarget();
  // A weak link to this monitor may already read as null by now, so a null target is cleared as
  // well, together with its selector.
  if (!target || target.get() == this) controller->setScoreUpdateTargetSelector(nullptr, Selector());
}

Ref<BBHGame> BBHLivePlayMonitor::game() {
  const id owner = gameController();
  auto* controller = dynamic_cast<BBHGameController*>(owner.get());
  return controller ? controller->game() : nullptr;
}

Ref<BBHGamePlayer> BBHLivePlayMonitor::localPlayer() {
  const Ref<BBHGame> current = game();
  return current ? current->firstPlayer() : nullptr;
}

void BBHLivePlayMonitor::updateWithTimeDeltaTime(double, double deltaTime) {
  const Ref<BBHGame> current = game();
  // Zero means not read yet. The block leaves at least 1, so it runs on the first update only and
  // later changes to the settings have no effect.
  if (updateInterval_ == 0) {
    const id owner = gameController();
    auto* controller = dynamic_cast<BBHGameController*>(owner.get());
    const NSDictionary* settings = controller ? controller->gameSettings().get() : nullptr;
    updateInterval_ = settings ? integerOf(settings->objectForKey(kBBHGameLiveReportInterval)) : 0;
    // Below a second the countdown would run out every frame and send a report each time.
    if (updateInterval_ < 1) updateInterval_ = kDefaultUpdateInterval;
    timeToNextUpdate_ = updateInterval_;
  }
  timeToNextUpdate_ -= deltaTime;
  // The test is strict: 2 seconds in steps of 0.25 reach exactly 0 on the eighth update and send
  // on the ninth.
  if (timeToNextUpdate_ < 0) {
    const id reporter = BBHLiveScoreReporter::sharedReporter();
    if (auto* live = dynamic_cast<BBHLiveScoreReporter*>(reporter.get())) live->sendScoreInGameIsFinished(current.get(), false);
    // The full interval is set, not added, so one very long frame brings one report and no burst
    // after it.
    timeToNextUpdate_ = updateInterval_;
  }
  const id party = BBHLocalPartyController::letsParty();
  if (BBHLocalPartyController* controller = partyOf(party)) controller->sendScoreInGame(current.get());
}

void BBHLivePlayMonitor::rankReceived(NSNotification* notification) {
  // Whatever passes this check is a dictionary, so the cast below cannot give null.
  if (BBHLiveNotificationIsAnError(notification)) return;
  const auto answer = castRef<NSDictionary>(BBHLiveNotificationResponse(notification));
  const int32_t ranking = integerOf(answer->objectForKey("ranking"));
  // A missing or unreadable ranking also reads as 0 and must not replace a known rank.
  if (ranking != 0) didUpdateRank(ranking);
}

void BBHLivePlayMonitor::scoreboardUpdated(const Ref<NSArray>& scoreboard) {
  const Ref<BBHGamePlayer> player = localPlayer();
  const int32_t perfection = player ? player->perfectionRating() : 0;
  const NSUInteger others = scoreboard ? scoreboard->count() : 0;
  int32_t ahead = 0;
  for (NSUInteger i = 0; i < others; ++i) {
    const auto entry = castRef<NSDictionary>(scoreboard->objectAtIndex(i));
    // Equal ratings are not ahead, so tied players share the better rank. An entry that is no
    // dictionary is never ahead but still counts as a player.
    if (entry && integerOf(entry->objectForKey("perfection")) > perfection) ++ahead;
  }
  // The scoreboard leaves out the local player, hence the one added. This must be set before
  // didUpdateRank puts it in the text.
  totalPlayers_ = static_cast<int32_t>(others) + 1;
  // With nobody else there is no fraction, and so no bonus.
  const float fraction = others > 0 ? static_cast<float>(ahead) / static_cast<float>(others) : 0.0f;
  // The bonus starts above half and grows to (1 - 0.5) / 5 = 0.1 with everybody ahead. It is
  // written on every scoreboard, so catching up takes it away again.
  if (player) player->setBonusTapLikelihood(fraction > 0.5f ? (fraction - 0.5f) / 5.0f : 0.0f);
  didUpdateRank(ahead + 1);
}

void BBHLivePlayMonitor::didUpdateRank(int32_t rank) {
  // A new total alone does not refresh the text.
  if (rank == rank_) return;
  const Ref<BBHGamePlayer> player = localPlayer();
  if (const Ref<BBHGameEntity> display = player ? player->liveRankDisplay() : nullptr) {
    // The service may name a rank beyond the party's count; raising the total avoids a text such
    // as "Rank: 7 of 3".
    if (rank > totalPlayers_) totalPlayers_ = rank;
    if (display->respondsToSelector(kSetText)) {
      display->performSelectorWithObject(kSetText, NSString::stringWithFormat("Rank: %d of %d", rank, totalPlayers_));
    }
  }
  // The rank is kept without a display too, so a display attached later stays unwritten until the
  // rank next changes.
  rank_ = rank;
}

BOPBOP_REGISTER(BBHLivePlayMonitor) {
  using M = BBHLivePlayMonitor;
  // The name has to match kScoreboardUpdated, which the party is given to call back with.
  cls.method<&M::scoreboardUpdated>("scoreboardUpdated:");
  cls.method<&M::didUpdateRank>("didUpdateRank:");
}
