/*
 * Moves virtual time forward and wakes whoever waits for it. Time changes only in moveTo, under
 * mutex_, which signals sleeping threads and then calls the listeners. The main thread advances
 * the clock where other threads block.
 */
#include "platform/foundation/VirtualClock.h"

#include "platform/foundation/NSThread.h"

void VirtualClock::sleepUntil(NSTimeInterval deadline) {
  if (NSThread::isMainThread()) {
    advanceTo(deadline);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  moved_.wait(lock, [&] { return time_.load(std::memory_order_relaxed) >= deadline; });
}

void VirtualClock::advanceTo(NSTimeInterval instant) {
  std::lock_guard<std::mutex> guard(mutex_);
  moveTo(instant);
}

void VirtualClock::advanceBy(NSTimeInterval seconds) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Reading and adding under one lock keeps concurrent advances from losing each other: 2 and 3
  // from 10 give 15.
  moveTo(time_.load(std::memory_order_relaxed) + seconds);
}

void VirtualClock::moveTo(NSTimeInterval instant) {
  // The negated form refuses NaN as well as an equal or earlier instant.
  if (!(instant > time_.load(std::memory_order_relaxed))) return;
  time_.store(instant, std::memory_order_release);
  // Waiters have different deadlines, so all must wake and check their own.
  moved_.notify_all();
  notifyListeners();
}

bool VirtualClock::isHeld() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return holds_ > 0;
}

uint64_t VirtualClock::addListener(Listener listener) {
  std::lock_guard<std::mutex> guard(mutex_);
  listeners_.emplace_back(nextToken_, std::move(listener));
  return nextToken_++;
}

void VirtualClock::removeListener(uint64_t token) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase_if(listeners_, [&](const auto& entry) { return entry.first == token; });
}

void VirtualClock::acquireHold() {
  std::lock_guard<std::mutex> guard(mutex_);
  ++holds_;
}

void VirtualClock::releaseHold() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (--holds_ == 0) notifyListeners();
}

// mutex_ is not recursive: a listener must not call back into a clock method that locks it.
void VirtualClock::notifyListeners() {
  // Listeners only wake run loops, so calling them under the lock is safe, and a listener that
  // has been removed is never called afterwards.
  for (auto& entry : listeners_) entry.second();
}
