#pragma once
// Delayed calls on the current thread's run loop, and their cancelling.
//
// A request keeps its target and argument alive until it runs or is cancelled. It is named by
// its selector, so that it can be cancelled by target, selector and an argument equal
// (`isEqual`) to the one it was made with; a nil argument matches only nil.

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/runtime/NSObject.h"

class NSDelayedPerforming {
 public:
  using Modes = std::vector<std::string>;

  // Sends `selector` (with `argument` when it takes one) to `target` `delay` seconds from now;
  // a delay of 0 means the next turn of the loop.
  static void performSelectorWithObjectAfterDelay(const id& target, Selector selector, const id& argument,
                                                  NSTimeInterval delay);
  static void performSelectorWithObjectAfterDelayInModes(const id& target, Selector selector, const id& argument,
                                                         NSTimeInterval delay, const Modes& modes);
  // The same with C++ code as the call; `selector` names it for cancelling.
  static void performAfterDelay(const id& target, Selector selector, const id& argument, NSTimeInterval delay,
                                std::function<void()> action,
                                const Modes& modes = {std::string(NSDefaultRunLoopMode)});

  // Cancel requests of the current thread's loop. Safe to call from the target's destructor.
  static void cancelPreviousPerformRequestsWithTarget(const NSObject* target);
  static void cancelPreviousPerformRequestsWithTargetSelectorObject(const NSObject* target, Selector selector,
                                                                    const NSObject* argument);
};
