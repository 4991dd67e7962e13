/*
 * Hands a selector call or a block to the main run loop. The selector forms wrap the call in a
 * block, so each request ends in performBlockOnMainThread.
 */
#include "platform/foundation/NSThreadPerformAdditions.h"

#include "platform/foundation/SelectorCall.h"

void NSThreadPerformAdditions::performSelectorOnMainThreadWithObjectWaitUntilDone(const id& target, Selector selector,
                                                                                 const id& argument,
                                                                                 bool waitUntilDone) {
  performSelectorOnMainThreadWithObjectWaitUntilDoneModes(target, selector, argument, waitUntilDone,
                                                          {std::string(NSRunLoopCommonModes)});
}

void NSThreadPerformAdditions::performSelectorOnMainThreadWithObjectWaitUntilDoneModes(
    const id& target, Selector selector, const id& argument, bool waitUntilDone, Modes modes) {
  // With no target nothing is queued, and a waiting caller returns immediately.
  if (!target) return;
  // The captures are copies because the caller may have returned, its arguments gone, before the
  // main loop runs the block.
  performBlockOnMainThread([target, selector, argument] { sendSelectorWithOptionalObject(target.get(), selector, argument); },
                           waitUntilDone, std::move(modes));
}

void NSThreadPerformAdditions::performBlockOnMainThread(std::function<void()> block, bool waitUntilDone,
                                                        Modes modes) {
  NSRunLoop::mainRunLoop()->performInModesBlock(std::move(modes), std::move(block), waitUntilDone);
}
