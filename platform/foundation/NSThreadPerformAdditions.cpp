#include "platform/foundation/NSThreadPerformAdditions.h"

void NSThreadPerformAdditions::performBlockOnMainThread(std::function<void()> block, bool waitUntilDone,
                                                        Modes modes) {
  NSRunLoop::mainRunLoop()->performInModesBlock(std::move(modes), std::move(block), waitUntilDone);
}
