#include "app/play/HeadlessRunner.h"

#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/UIApplicationMain.h"

int runHeadless(PlayPlan plan) {
  VirtualTimeScope time;
  PlayDelegate::setPlan(std::move(plan));
  return UIApplicationMain("PlayDelegate", true);
}
