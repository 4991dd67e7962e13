/*
 * Fills the screen with a plain view and, after its first appearance, schedules the delegate's
 * launch URL handling.
 */
#include "app/shell/BBHRootContainerStandIn.h"

#include "app/shell/BBHAppDelegate.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIScreen.h"

void BBHRootContainerStandIn::loadView() { setView(makeRef<UIView>(UIScreen::mainScreen()->bounds())); }

void BBHRootContainerStandIn::viewDidAppear(bool) {
  // Later appearances stop here, so handleLaunchURL is scheduled once for each container.
  if (homeScreenAnnounced_) return;
  homeScreenAnnounced_ = true;
  const Ref<BBHRootContainerStandIn> self(this);
  NSDelayedPerforming::performAfterDelay(self, Selector("handleLaunchURL"), nullptr, 0, [] {
    if (const Ref<BBHAppDelegate> delegate = BBHAppDelegate::sharedDelegate()) delegate->handleLaunchURL();
  });
}

BOPBOP_REGISTER(BBHRootContainerStandIn) {}
