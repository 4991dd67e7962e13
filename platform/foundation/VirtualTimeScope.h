#pragma once
// For tests and the headless demo: a fresh virtual clock and a fresh main run loop for the
// scope's life; the real clock and another fresh main loop afterwards.
//
//   VirtualTimeScope time;
//   NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1.0f / 30.0f, true, tick);
//   time.runFor(180);  // three minutes of heartbeats, in milliseconds

#include "platform/foundation/VirtualClock.h"

class VirtualTimeScope {
 public:
  VirtualTimeScope();
  ~VirtualTimeScope();
  VirtualTimeScope(const VirtualTimeScope&) = delete;
  VirtualTimeScope& operator=(const VirtualTimeScope&) = delete;

  VirtualClock& clock() { return *clock_; }
  NSTimeInterval elapsed() const { return clock_->monotonic(); }
  // Runs the main loop in the default mode for `seconds` of virtual time; the clock ends exactly
  // that much later even when nothing was scheduled.
  void runFor(NSTimeInterval seconds);

 private:
  Ref<VirtualClock> clock_;
};
