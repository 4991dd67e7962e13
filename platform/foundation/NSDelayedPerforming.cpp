/*
 * Turns each delayed call into a one-shot NSTimer on the current thread's run loop, and records it
 * in that loop's performRequests so that it can be cancelled by target, or by target, selector and
 * argument. The selector-based entry points wrap their send in a closure and end in
 * performAfterDelay, which does the scheduling. Cancelling looks only at the calling thread's
 * loop, so it must happen on the thread that made the request.
 */
#include "platform/foundation/NSDelayedPerforming.h"

#include <algorithm>

#include "platform/foundation/SelectorCall.h"

void NSDelayedPerforming::performSelectorWithObjectAfterDelay(const id& target, Selector selector,
                                                              const id& argument, NSTimeInterval delay) {
  performSelectorWithObjectAfterDelayInModes(target, selector, argument, delay, {std::string(NSDefaultRunLoopMode)});
}

void NSDelayedPerforming::performSelectorWithObjectAfterDelayInModes(const id& target, Selector selector,
                                                                     const id& argument, NSTimeInterval delay,
                                                                     const Modes& modes) {
  // The request itself keeps target and argument alive, so the call may hold plain pointers.
  NSObject* receiver = target.get();
  NSObject* object = argument.get();
  performAfterDelay(target, selector, argument, delay,
                    [receiver, selector, object] { sendSelectorWithOptionalObject(receiver, selector, id(object)); },
                    modes);
}

void NSDelayedPerforming::performAfterDelay(const id& target, Selector selector, const id& argument,
                                            NSTimeInterval delay, std::function<void()> action, const Modes& modes) {
  // A nil target or an empty action makes no request at all, so there is nothing to cancel later.
  if (!target || !action) return;
  Ref<NSRunLoop> loop = NSRunLoop::currentRunLoop();
  // The closure owns target and argument, which is what keeps the raw pointers inside an action
  // valid until it runs. A negative delay becomes 0.
  auto timer = NSTimer::timerWithTimeIntervalRepeatsBlock(
      std::max(delay, 0.0), false, [target, argument, action = std::move(action)](NSTimer* timer) {
        // The record goes before the action runs, so an action that cancels or repeats its own
        // request doesn't meet the one now being performed.
        NSRunLoop::currentRunLoop()->performRequests().remove(target.get(), timer);
        action();
      });
  loop->performRequests().add(target.get(), selector, argument, timer);
  // One timer serves all modes, so the call still happens once.
  for (const std::string& mode : modes) loop->addTimerForMode(timer, mode);
}

void NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(const NSObject* target) {
  NSRunLoop::currentRunLoop()->performRequests().cancel(target);
}

void NSDelayedPerforming::cancelPreviousPerformRequestsWithTargetSelectorObject(const NSObject* target,
                                                                                Selector selector,
                                                                                const NSObject* argument) {
  NSRunLoop::currentRunLoop()->performRequests().cancel(target, selector, argument);
}
