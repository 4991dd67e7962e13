#pragma once
// The system's clocks: CLOCK_MONOTONIC for intervals, CLOCK_REALTIME for dates.

#include "platform/foundation/Clock.h"

class RealClock : public Clock {
 public:
  NSTimeInterval monotonic() const override;
  NSTimeInterval now() const override;
  void sleepUntil(NSTimeInterval deadline) override;
};
