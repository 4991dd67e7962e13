/*
 * Computes fire times from a fixed origin and a count instead of adding up intervals, so a
 * repeating timer does not drift. The factories make a timer, scheduled() hands it to the current
 * run loop, and the loop calls back through fireFromRunLoop. That picks and queues the next
 * deadline before the block runs, so the block may itself move or invalidate the timer.
 */
#include "platform/foundation/NSTimer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/RunLoopMode.h"
#include "platform/foundation/SelectorCall.h"

namespace {
// Keeps a repeating interval above zero: fireFromRunLoop divides by it and steps the deadline
// forward until it passes now.
constexpr NSTimeInterval kShortestInterval = 0.0001;
}  // namespace

NSTimer::NSTimer(NSTimeInterval date, NSTimeInterval interval, bool repeats, Block block)
    : NSTimer(Origin{Clock::shared()->monotonicForDate(date)}, interval, repeats, std::move(block)) {}

// A one-shot timer gets interval 0, so its deadline is the origin alone.
NSTimer::NSTimer(Origin origin, NSTimeInterval interval, bool repeats, Block block)
    : origin_(origin.instant),
      interval_(repeats ? std::max(interval, kShortestInterval) : 0),
      repeats_(repeats),
      block_(std::move(block)) {}

Ref<NSTimer> NSTimer::timerWithTimeIntervalRepeatsBlock(NSTimeInterval interval, bool repeats, Block block) {
  // A negative interval counts as 0 and is due immediately.
  Origin origin{Clock::shared()->monotonic() + std::max(interval, 0.0)};
  return Ref<NSTimer>(new NSTimer(origin, interval, repeats, std::move(block)));
}

Ref<NSTimer> NSTimer::timerWithTimeIntervalTargetSelectorUserInfoRepeats(NSTimeInterval interval, const id& target,
                                                                         Selector selector, const id& userInfo,
                                                                         bool repeats) {
  if (!target) return nullptr;
  // The block gets the timer as its argument and captures only target and selector; holding the
  // timer too would make it own itself.
  auto timer = timerWithTimeIntervalRepeatsBlock(interval, repeats, [target, selector](NSTimer* timer) {
    sendSelectorWithOptionalObject(target.get(), selector, id(timer));
  });
  timer->userInfo_ = userInfo;
  return timer;
}

Ref<NSTimer> NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(NSTimeInterval interval, bool repeats,
                                                                 Block block) {
  return scheduled(timerWithTimeIntervalRepeatsBlock(interval, repeats, std::move(block)));
}

Ref<NSTimer> NSTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(NSTimeInterval interval,
                                                                                  const id& target,
                                                                                  Selector selector,
                                                                                  const id& userInfo,
                                                                                  bool repeats) {
  return scheduled(timerWithTimeIntervalTargetSelectorUserInfoRepeats(interval, target, selector, userInfo, repeats));
}

Ref<NSTimer> NSTimer::scheduled(Ref<NSTimer> timer) {
  if (timer) NSRunLoop::currentRunLoop()->addTimerForMode(timer, NSDefaultRunLoopMode);
  return timer;
}

void NSTimer::fire() {
  if (!valid_) return;
  runBlock();
  if (!repeats_) invalidate();
}

void NSTimer::invalidate() {
  if (!valid_) return;
  // Cleared before anything else so that runBlock, if it is the caller, does not put the block
  // back. markStale has to come before the clear because it walks modes_.
  valid_ = false;
  markStale();
  modes_.clear();
  // The local keeps the captures alive until the function ends, when the timer has already left
  // its loop.
  Block released = std::move(block_);
  block_ = nullptr;
  if (loop_) loop_->forgetTimer(this);
}

NSTimeInterval NSTimer::fireDate() const { return Clock::shared()->dateForMonotonic(deadline()); }

void NSTimer::setFireDate(NSTimeInterval date) {
  if (!valid_) return;
  origin_ = Clock::shared()->monotonicForDate(date);
  // With count 0 the deadline is exactly the new date, and later fires are counted from there.
  count_ = 0;
  reschedule();
}

void NSTimer::fireFromRunLoop(NSTimeInterval now, RunLoopMode* mode) {
  Ref<NSTimer> self(this);  // the block may drop the last outside reference
  // Compared after the block has run, to tell whether the block queued the timer again.
  uint64_t firedSequence = sequence_;
  firedFrom_ = mode;
  if (repeats_) {
    // The next fire of the schedule strictly after now; fires missed while late are skipped.
    NSTimeInterval behind = std::floor((now - origin_) / interval_);
    // With origin 1, interval 1 and count 1, a turn at 3.5 gives behind 2 and count 3, so the next
    // fire is at 4 and those due at 2 and 3 become one. The loop after it corrects a division that
    // rounded down.
    count_ = std::max<uint64_t>(count_ + 1, behind >= 0 ? uint64_t(behind) + 1 : 0);
    while (deadline() <= now) ++count_;
    reschedule();
  }
  runBlock();
  // A one-shot timer whose block moved its fire date stays scheduled.
  if (!repeats_ && sequence_ == firedSequence) invalidate();
  firedFrom_ = nullptr;
}

// The block is moved out while it runs, so invalidating the timer inside it does not destroy the
// running code, and a nested fire() finds no block and does nothing. It goes back only if the
// timer is still valid.
void NSTimer::runBlock() {
  if (!block_) return;
  Block block = std::move(block_);
  block_ = nullptr;
  block(this);
  if (valid_ && !block_) block_ = std::move(block);
}

void NSTimer::reschedule() {
  if (loop_) loop_->enqueueTimer(this);
}

void NSTimer::markStale() {
  for (RunLoopMode* mode : modes_) {
    // The entry being fired has left its queue, so counting it as stale would be one too many.
    // Clearing the field limits this exemption to one entry.
    if (mode == firedFrom_) {
      firedFrom_ = nullptr;
    } else {
      mode->noteStaleTimer();
    }
  }
}
