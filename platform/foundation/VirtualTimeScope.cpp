/*
 * Installs a virtual clock and drives the main run loop against it.
 */
#include "platform/foundation/VirtualTimeScope.h"

#include "platform/foundation/NSRunLoop.h"

VirtualTimeScope::VirtualTimeScope() : clock_(makeRef<VirtualClock>()) {
  NSRunLoop::resetMainRunLoop();
  Clock::setShared(clock_);
}

VirtualTimeScope::~VirtualTimeScope() {
  NSRunLoop::resetMainRunLoop();
  Clock::resetShared();
}

void VirtualTimeScope::runFor(NSTimeInterval seconds) {
  NSTimeInterval end = clock_->monotonic() + seconds;
  NSRunLoop::mainRunLoop()->runUntilInstant(end);
  // Changes nothing if the loop has already brought the clock to end.
  clock_->advanceTo(end);
}
