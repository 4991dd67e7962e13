#include "platform/foundation/NSDelayedPerforming.h"

#include <algorithm>

void NSDelayedPerforming::performAfterDelay(const id& target, std::string selector, const id& argument,
                                            NSTimeInterval delay, std::function<void()> action,
                                            const Modes& modes) {
  if (!target || !action) return;
  Ref<NSRunLoop> loop = NSRunLoop::currentRunLoop();
  auto timer = NSTimer::timerWithTimeIntervalRepeatsBlock(
      std::max(delay, 0.0), false,
      [target, argument, action = std::move(action)](NSTimer* timer) {
        NSRunLoop::currentRunLoop()->performRequests().remove(target.get(), timer);
        action();
      });
  loop->performRequests().add(target.get(), std::move(selector), argument, timer);
  for (const std::string& mode : modes) loop->addTimerForMode(timer, mode);
}

void NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(const NSObject* target) {
  NSRunLoop::currentRunLoop()->performRequests().cancel(target);
}

void NSDelayedPerforming::cancelPreviousPerformRequestsWithTargetSelectorObject(const NSObject* target,
                                                                                std::string_view selector,
                                                                                const NSObject* argument) {
  NSRunLoop::currentRunLoop()->performRequests().cancel(target, selector, argument);
}
