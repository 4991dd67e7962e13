/*
 * Reads the system clocks as seconds in a double and sleeps until an instant on the monotonic
 * scale.
 */
#include "platform/foundation/RealClock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace {

NSTimeInterval readClock(clockid_t id) {
  timespec time{};
  clock_gettime(id, &time);
  return NSTimeInterval(time.tv_sec) + NSTimeInterval(time.tv_nsec) * 1e-9;
}

}  // namespace

NSTimeInterval RealClock::monotonic() const { return readClock(CLOCK_MONOTONIC); }

NSTimeInterval RealClock::now() const {
  return readClock(CLOCK_REALTIME) - NSTimeIntervalSince1970;
}

void RealClock::sleepUntil(NSTimeInterval deadline) {
  // Infinity and NaN have no time_t value, so there is no sleep for them.
  if (!std::isfinite(deadline)) return;
  double whole = 0;
  double fraction = std::modf(deadline, &whole);
  timespec until{static_cast<time_t>(whole), static_cast<long>(fraction * 1e9)};
  // The deadline is absolute, so resuming after a signal doesn't lengthen the sleep; 12.25 is 12 s
  // and 250000000 ns each time.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
