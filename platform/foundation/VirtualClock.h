#pragma once
// A clock that moves only when told to: tests and the headless demo run whole timed sequences in
// milliseconds and identically every time.
//
// The main thread's run loop advances it to its next deadline instead of sleeping (unless a Hold is
// taken); run loops of other threads wait for real until it has been advanced far enough. Listeners
// (waiting run loops) are told whenever it moves or its last hold goes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"

// 1 January 2026 00:00:00 UTC as seconds since the reference date: the wall time at virtual zero.
inline constexpr NSTimeInterval kVirtualClockEpoch = 788918400.0;

class VirtualClock : public Clock {
 public:
  using Listener = std::function<void()>;

  explicit VirtualClock(NSTimeInterval dateAtZero = kVirtualClockEpoch) : dateAtZero_(dateAtZero) {}

  NSTimeInterval monotonic() const override { return time_.load(std::memory_order_acquire); }
  NSTimeInterval now() const override { return dateAtZero_ + monotonic(); }
  bool isVirtual() const override { return true; }
  // On the main thread time simply moves on; elsewhere the caller waits for it to be moved.
  void sleepUntil(NSTimeInterval deadline) override;

  // Moves time forward; never back.
  void advanceTo(NSTimeInterval instant);
  void advanceBy(NSTimeInterval seconds);

  bool isHeld() const;
  uint64_t addListener(Listener listener);
  void removeListener(uint64_t token);

 protected:
  void acquireHold() override;
  void releaseHold() override;

 private:
  void moveTo(NSTimeInterval instant);  // under mutex_
  void notifyListeners();               // under mutex_

  const NSTimeInterval dateAtZero_;
  mutable std::mutex mutex_;
  std::condition_variable moved_;
  std::atomic<NSTimeInterval> time_{0};  // written under mutex_
  uint32_t holds_ = 0;
  uint64_t nextToken_ = 1;
  std::vector<std::pair<uint64_t, Listener>> listeners_;
};
