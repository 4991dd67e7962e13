#pragma once
// Work handed to the main thread from any thread, through the main run loop. With
// `waitUntilDone` the caller waits until it has run; on the main thread it then runs at once.
// Target and argument are kept alive until the call has been made.

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"

class NSThreadPerformAdditions {
 public:
  using Modes = std::vector<std::string>;

  // In the common modes.
  static void performSelectorOnMainThreadWithObjectWaitUntilDone(const id& target, Selector selector,
                                                                 const id& argument, bool waitUntilDone);
  static void performSelectorOnMainThreadWithObjectWaitUntilDoneModes(const id& target, Selector selector,
                                                                      const id& argument, bool waitUntilDone,
                                                                      Modes modes);
  static void performBlockOnMainThread(std::function<void()> block, bool waitUntilDone,
                                       Modes modes = {std::string(NSRunLoopCommonModes)});
};
