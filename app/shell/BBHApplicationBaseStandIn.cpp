/*
 * Keeps targets waiting for the ready point and calls them once launch has scheduled it and the
 * run loop has turned. Registration, launch and the ready point share one queue and one flag, and
 * a launch URL is handed to the delegate before that turn.
 */
#include "app/shell/BBHApplicationBaseStandIn.h"

#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/runtime/ClassBuilder.h"

void BBHApplicationBaseStandIn::kithNetReadyTargetActionShowLoadingViewIfNeeded(const id& target, Selector action,
                                                                                bool) {
  readyAndWaiting_.push_back({target, action});
  // Once ready, a late entry runs before this call returns.
  if (ready_) kithNetIsReady();
}

bool BBHApplicationBaseStandIn::applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                                         const Ref<NSDictionary>& options,
                                                                         UIApplicationDelegate& subclass) {
  const Ref<BBHApplicationBaseStandIn> self(this);
  NSDelayedPerforming::performAfterDelay(self, Selector("kithNetIsReady"), nullptr, 0, [self] { self->kithNetIsReady(); });
  const auto url = options ? castRef<NSURL>(options->objectForKey(UIApplicationLaunchOptionsURLKey)) : nullptr;
  return url ? subclass.applicationHandleOpenURL(application, url) : true;
}

void BBHApplicationBaseStandIn::kithNetIsReady() {
  const Ref<BBHApplicationBaseStandIn> self(this);
  ready_ = true;
  // The queue is emptied before any action runs, so an action that registers another target does
  // not disturb this loop; with the flag already set, that target is called at once.
  const std::vector<Entry> entries = std::move(readyAndWaiting_);
  readyAndWaiting_.clear();
  for (const Entry& entry : entries) {
    // A target gone before the ready point is not invoked.
    if (const id target = entry.target.lock(); target && target->respondsToSelector(entry.action)) {
      target->performSelectorWithObject(entry.action, self);
    }
  }
}

BOPBOP_REGISTER(BBHApplicationBaseStandIn) {}
