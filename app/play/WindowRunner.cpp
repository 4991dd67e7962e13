#include "app/play/WindowRunner.h"

#include "platform/ui/UIApplicationMain.h"

int runInWindow(PlayPlan plan, int scale) {
  plan.showKeys = plan.input == PlayPlan::Input::person;
  PlayDelegate::setPlan(std::move(plan));
  return UIApplicationMain("PlayDelegate", false, scale);
}
