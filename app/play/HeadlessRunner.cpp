/*
 * Holds a virtual-time scope open for the whole headless run.
 */
#include "app/play/HeadlessRunner.h"

#include "platform/foundation/VirtualTimeScope.h"

int runHeadless(PlayPlan plan) {
  VirtualTimeScope time;
  return PlayDelegate::run(std::move(plan), true, 1);
}
