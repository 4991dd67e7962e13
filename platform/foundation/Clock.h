#pragma once
// The time source of everything that waits: run loops, timers, delayed calls, sleeps and "now".
//
// Two timelines, both in seconds: `monotonic()` never goes back and measures intervals and
// deadlines; `now()` is wall time since the reference date (1 January 2001 UTC), what dates hold
// (NSDate's timeIntervalSinceReferenceDate; NSDate reads its "now" here).
// The shared clock is real unless a test or the headless demo installs a virtual one.

#include <utility>

#include "platform/foundation/CurrentTime.h"
#include "platform/runtime/NSObject.h"

class Clock : public NSObject {
 public:
  // While a Hold lives, a virtual clock's main run loop waits for real instead of jumping ahead:
  // taken by work that answers from outside the loop (a network transfer, a worker thread).
  class Hold {
   public:
    Hold() = default;
    explicit Hold(Ref<Clock> clock);
    Hold(Hold&& other) noexcept : clock_(std::move(other.clock_)) {}
    Hold& operator=(Hold other) noexcept {
      std::swap(clock_, other.clock_);
      return *this;
    }
    ~Hold();

   private:
    Ref<Clock> clock_;
  };

  static Ref<Clock> shared();
  static void setShared(Ref<Clock> clock);
  static void resetShared();  // back to the real clock

  virtual NSTimeInterval monotonic() const = 0;
  virtual NSTimeInterval now() const = 0;
  virtual bool isVirtual() const { return false; }
  // Blocks the calling thread until the monotonic time has reached `deadline`.
  virtual void sleepUntil(NSTimeInterval deadline) = 0;

  Hold holdTime() { return Hold(Ref<Clock>(this)); }

  // Conversions between wall dates and monotonic instants, as of this moment.
  NSTimeInterval monotonicForDate(NSTimeInterval date) const { return monotonic() + (date - now()); }
  NSTimeInterval dateForMonotonic(NSTimeInterval instant) const { return now() + (instant - monotonic()); }

 protected:
  virtual void acquireHold() {}
  virtual void releaseHold() {}
};
