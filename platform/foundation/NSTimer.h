#pragma once
// A timer that fires once or repeatedly on the run loop it has been added to.
//
// A repeating timer keeps its schedule: the fire after a late turn is still due at
// first fire date + n × interval, and fire dates missed while late are skipped, not made up.
// A one-shot timer invalidates itself once its block has run.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/runtime/NSObject.h"

class NSRunLoop;
class RunLoopMode;

class NSTimer : public NSObject {
 public:
  using Block = std::function<void(NSTimer*)>;

  // First fire at `date` (a wall date); a repeating interval of 0 or less becomes 0.1 ms.
  NSTimer(NSTimeInterval date, NSTimeInterval interval, bool repeats, Block block);

  // Fires `interval` from now; add it to a run loop to schedule it.
  static Ref<NSTimer> timerWithTimeIntervalRepeatsBlock(NSTimeInterval interval, bool repeats, Block block);
  // Sends `selector` to `target` (with the timer when the selector takes an argument); the
  // target is kept until the timer is invalidated.
  static Ref<NSTimer> timerWithTimeIntervalTargetSelectorUserInfoRepeats(NSTimeInterval interval, const id& target,
                                                                         Selector selector, const id& userInfo,
                                                                         bool repeats);
  // The same two, already added to the current run loop in the default mode.
  static Ref<NSTimer> scheduledTimerWithTimeIntervalRepeatsBlock(NSTimeInterval interval, bool repeats,
                                                                 Block block);
  static Ref<NSTimer> scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(NSTimeInterval interval,
                                                                                  const id& target,
                                                                                  Selector selector,
                                                                                  const id& userInfo,
                                                                                  bool repeats);

  // Runs the block now without changing the schedule; a one-shot timer is then invalidated.
  void fire();
  // Stops the timer for good and lets go of its block at once.
  void invalidate();
  bool isValid() const { return valid_; }

  NSTimeInterval fireDate() const;
  // Moves the next fire, and the schedule of a repeating timer, to `date`.
  void setFireDate(NSTimeInterval date);
  NSTimeInterval timeInterval() const { return repeats_ ? interval_ : 0; }
  const id& userInfo() const { return userInfo_; }

 private:
  friend class NSRunLoop;
  friend class RunLoopMode;
  struct Origin {
    NSTimeInterval instant;  // monotonic
  };

  NSTimer(Origin origin, NSTimeInterval interval, bool repeats, Block block);
  static Ref<NSTimer> scheduled(Ref<NSTimer> timer);  // on the current loop, default mode

  // Monotonic instant of the next fire.
  NSTimeInterval deadline() const { return origin_ + NSTimeInterval(count_) * interval_; }
  // Called by the run loop for a due fire at `now`, just taken out of the queue of `mode`.
  void fireFromRunLoop(NSTimeInterval now, RunLoopMode* mode);
  void runBlock();
  void reschedule();  // queues the new deadline in every mode the timer is in
  void markStale();   // the current entries in the modes' queues no longer count

  NSTimeInterval origin_;     // monotonic instant of fire number 0 of the schedule
  NSTimeInterval interval_;
  uint64_t count_ = 0;        // fires of the schedule passed so far
  bool repeats_;
  bool valid_ = true;
  Block block_;
  id userInfo_;
  NSRunLoop* loop_ = nullptr;  // cleared by the loop when it goes
  std::vector<RunLoopMode*> modes_;
  uint64_t sequence_ = 0;      // order among timers due at the same instant
  RunLoopMode* firedFrom_ = nullptr;  // its entry there is gone already, not stale
};
