/*
 * Drives a weakly held delegate from a repeating run-loop timer. Changing the interval or the
 * delegate goes through reschedule, which drops the old timer and starts a new one if somebody is
 * listening. A tick then takes the oldest queued sample, or the resting one, and hands it over
 * with the current monotonic time.
 */
#include "platform/ui/UIAccelerometer.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"
#include "platform/runtime/ClassBuilder.h"

namespace {
Ref<UIAccelerometer>& sharedSlot() {
  static Ref<UIAccelerometer> accelerometer;
  return accelerometer;
}
}  // namespace

Ref<UIAccelerometer> UIAccelerometer::sharedAccelerometer() {
  if (!sharedSlot()) sharedSlot() = makeRef<UIAccelerometer>();
  return sharedSlot();
}

void UIAccelerometer::resetSharedAccelerometer() {
  // Stopped by hand because another holder may keep the old accelerometer alive, and then its
  // destructor would not run.
  if (sharedSlot() && sharedSlot()->timer_) sharedSlot()->timer_->invalidate();
  sharedSlot() = nullptr;
}

UIAccelerometer::~UIAccelerometer() {
  if (timer_) timer_->invalidate();
}

void UIAccelerometer::setUpdateInterval(NSTimeInterval interval) {
  if (interval == updateInterval_) return;
  updateInterval_ = interval;
  reschedule();
}

void UIAccelerometer::setDelegate(const id& delegate) {
  delegate_ = delegate;
  // Going straight from one delegate to another keeps the queue; only nil empties it here.
  if (!delegate) queued_.clear();
  reschedule();
}

void UIAccelerometer::queueSample(Sample sample) {
  if (delegate_.lock()) queued_.push_back(sample);
}

void UIAccelerometer::reschedule() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  if (!delegate_.lock()) return;
  // The timer holds the accelerometer only weakly: the shared slot owns it.
  Weak<UIAccelerometer> self(this);
  // An interval of zero or less becomes 1 ms, so the timer still has a positive period.
  timer_ = NSTimer::timerWithTimeIntervalRepeatsBlock(std::max(updateInterval_, 0.001), true, [self](NSTimer*) {
    if (const Ref<UIAccelerometer> accelerometer = self.lock()) accelerometer->tick();
  });
  NSRunLoop::mainRunLoop()->addTimerForMode(timer_, NSRunLoopCommonModes);
}

void UIAccelerometer::tick() {
  const id target = delegate_.lock();
  if (!target) {
    queued_.clear();
    // A delegate that dies does not pass through setDelegate, so the tick is where its loss is
    // noticed.
    reschedule();  // the delegate went: no more ticks
    return;
  }
  Sample sample = kRest;
  if (!queued_.empty()) {
    sample = queued_.front();
    queued_.pop_front();
  }
  if (auto* delegate = dynamic_cast<UIAccelerometerDelegate*>(target.get())) {
    // The callback may reset the shared slot, so this reference keeps the accelerometer alive
    // until it returns.
    const Ref<UIAccelerometer> self(this);
    auto acceleration = makeRef<UIAcceleration>(sample.x, sample.y, sample.z, Clock::shared()->monotonic());
    delegate->accelerometerDidAccelerate(this, acceleration.get());
  }
}

BOPBOP_REGISTER(UIAcceleration) {
  cls.property<&UIAcceleration::x>("x");
  cls.property<&UIAcceleration::y>("y");
  cls.property<&UIAcceleration::z>("z");
  cls.property<&UIAcceleration::timestamp>("timestamp");
}

BOPBOP_REGISTER(UIAccelerometer) {
  cls.classMethod<&UIAccelerometer::sharedAccelerometer>("sharedAccelerometer");
  cls.property<&UIAccelerometer::updateInterval, &UIAccelerometer::setUpdateInterval>("updateInterval");
  cls.property<&UIAccelerometer::delegate, &UIAccelerometer::setDelegate>("delegate",
                                                                          {.storage = PropertyStorage::Assign});
}
