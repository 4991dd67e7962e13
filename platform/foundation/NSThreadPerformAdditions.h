#pragma once
// Work handed to the main thread from any thread, through the main run loop.

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"

class NSThreadPerformAdditions {
 public:
  using Modes = std::vector<std::string>;

  // With `waitUntilDone` the caller waits for the block; on the main thread it then runs at once.
  static void performBlockOnMainThread(std::function<void()> block, bool waitUntilDone,
                                       Modes modes = {std::string(NSRunLoopCommonModes)});
};
