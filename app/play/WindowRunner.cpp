/*
 * Hands a play plan to PlayDelegate, showing the keys only when a person plays.
 */
#include "app/play/WindowRunner.h"

int runInWindow(PlayPlan plan, int scale) {
  plan.showKeys = plan.input == PlayPlan::Input::person;
  return PlayDelegate::run(std::move(plan), false, scale);
}
