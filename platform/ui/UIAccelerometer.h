#pragma once
// The shared accelerometer. While it has a delegate, a run-loop timer at updateInterval delivers
// one sample per tick: the next queued sample (a key press or an injected sample), else the
// device at rest, (0, -1, 0) in units of gravity.

#include <deque>

#include "platform/foundation/NSTimer.h"
#include "platform/runtime/NSObject.h"

class UIAccelerometer;

class UIAcceleration : public NSObject {
  BOPBOP_CLASS(UIAcceleration, NSObject)

  UIAcceleration(double x, double y, double z, NSTimeInterval timestamp) : x_(x), y_(y), z_(z), timestamp_(timestamp) {}

  double x() const noexcept { return x_; }
  double y() const noexcept { return y_; }
  double z() const noexcept { return z_; }
  NSTimeInterval timestamp() const noexcept { return timestamp_; }

 private:
  double x_, y_, z_;
  NSTimeInterval timestamp_;
};

// What the accelerometer's delegate object implements.
class UIAccelerometerDelegate {
 public:
  virtual ~UIAccelerometerDelegate() = default;
  virtual void accelerometerDidAccelerate(UIAccelerometer* accelerometer, UIAcceleration* acceleration) = 0;
};

class UIAccelerometer : public NSObject {
  BOPBOP_CLASS(UIAccelerometer, NSObject)

  struct Sample {
    double x, y, z;
  };
  static constexpr Sample kRest{0, -1, 0};

  static Ref<UIAccelerometer> sharedAccelerometer();
  // A fresh one for the next sharedAccelerometer (between tests).
  static void resetSharedAccelerometer();

  NSTimeInterval updateInterval() const noexcept { return updateInterval_; }
  void setUpdateInterval(NSTimeInterval interval);
  // Weak: an object implementing UIAccelerometerDelegate, or nil.
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate);

  // Queued for the next tick. Like a device, it keeps no history while nobody listens: a key
  // pressed between games must not reach the next game as a burst of shakes.
  void queueSample(Sample sample);
  size_t queuedSampleCount() const noexcept { return queued_.size(); }

  ~UIAccelerometer() override;

 private:
  void reschedule();
  void tick();

  NSTimeInterval updateInterval_ = 0.1;
  Weak<NSObject> delegate_;
  Ref<NSTimer> timer_;
  std::deque<Sample> queued_;
};
