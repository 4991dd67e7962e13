/*
 * Keeps one clock for the whole process behind a mutex and creates a RealClock when one is asked
 * for and none is set.
 */
#include "platform/foundation/Clock.h"

#include <mutex>

#include "platform/foundation/RealClock.h"

namespace {

struct SharedClock {
  std::mutex mutex;
  Ref<Clock> clock;
};

// Never destroyed: threads that finish after main returns may still ask for the time.
SharedClock& sharedClock() {
  static auto* shared = new SharedClock;
  return *shared;
}

}  // namespace

// A Hold on a null clock makes neither call.
Clock::Hold::Hold(Ref<Clock> clock) : clock_(std::move(clock)) {
  if (clock_) clock_->acquireHold();
}

Clock::Hold::~Hold() {
  if (clock_) clock_->releaseHold();
}

Ref<Clock> Clock::shared() {
  SharedClock& shared = sharedClock();
  std::lock_guard<std::mutex> guard(shared.mutex);
  if (!shared.clock) shared.clock = makeRef<RealClock>();
  return shared.clock;
}

void Clock::setShared(Ref<Clock> clock) {
  SharedClock& shared = sharedClock();
  std::lock_guard<std::mutex> guard(shared.mutex);
  shared.clock = std::move(clock);
}

// Clearing the clock is enough, because the next shared() call creates a new RealClock.
void Clock::resetShared() { setShared(nullptr); }
