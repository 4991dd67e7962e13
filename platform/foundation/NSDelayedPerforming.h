#pragma once
// Delayed calls on the current thread's run loop, and their cancelling.
//
// A request keeps its target and argument alive until it runs or is cancelled. It is named by
// a selector so that it can be cancelled by target, selector and an argument equal (`isEqual`) to
// the one it was made with; a nil argument matches only nil.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/runtime/NSObject.h"

class NSDelayedPerforming {
 public:
  using Modes = std::vector<std::string>;

  // Runs `action` on this thread's loop `delay` seconds from now (0: on the next turn) in `modes`.
  static void performAfterDelay(const id& target, std::string selector, const id& argument,
                                NSTimeInterval delay, std::function<void()> action,
                                const Modes& modes = {std::string(NSDefaultRunLoopMode)});

  // Cancel requests of the current thread's loop. Safe to call from the target's destructor.
  static void cancelPreviousPerformRequestsWithTarget(const NSObject* target);
  static void cancelPreviousPerformRequestsWithTargetSelectorObject(const NSObject* target,
                                                                    std::string_view selector,
                                                                    const NSObject* argument);
};
