#pragma once
// Shakes of the device. Each player has an accelerometer that classifies the shared platform
// accelerometer's strong samples into three shake types and reports them to the player. The
// class is the platform accelerometer's delegate and hands every sample to every live instance;
// while something can answer a shake (the dependence count is above 0) it samples ten times as
// often.

#include <cstdint>
#include <vector>

#include "platform/runtime/NSObject.h"
#include "platform/ui/UIAccelerometer.h"
#include "scene/gr_types.h"

struct AccelEvent {
  vec3_s accel;
  // 1, 2 or 3.
  int32_t shakeType;
  // Song seconds.
  double timestamp;
};

// Whoever answers the shakes of one accelerometer (a player).
class BBHAccelerometerDelegate {
 public:
  virtual ~BBHAccelerometerDelegate() = default;
  virtual void receiveNewShake(AccelEvent event) = 0;
};

class BBHAccelerometer : public NSObject {
  BOPBOP_CLASS(BBHAccelerometer, NSObject)

  static constexpr NSTimeInterval kRestingInterval = 0.2;
  static constexpr NSTimeInterval kAnsweringInterval = double(0.02f);

  // initWithGame: with the game controller, whose game's time stamps the shakes. Made with
  // makeRef: a round of samples holds every instance.
  explicit BBHAccelerometer(const id& gameController);
  // Leaves the instance list; the last instance to go clears the platform accelerometer's
  // delegate, and the next instance made sets it again.
  ~BBHAccelerometer() override;

  // The player; an object delegate is held weakly, and nil stops the reports.
  void setDelegate(BBHAccelerometerDelegate* delegate);
  AccelEvent lastEvent() const noexcept { return lastEvent_; }

  // The shake test of one sample.
  void accelerometerDidAccelerate(UIAccelerometer* accelerometer, UIAcceleration* acceleration);

  // ---- the class ----
  // A change below −1 counts as −1 and above 1 as +1; the count never falls below 0. The new count.
  static int32_t changeDependenceCount(int32_t change);
  static int32_t dependenceCount();
  // Hands the sample to every live instance, in the order they were made.
  static void classAccelerometerDidAccelerate(UIAccelerometer* accelerometer, UIAcceleration* acceleration);
  // Live instances, oldest first.
  static std::vector<Ref<BBHAccelerometer>> instances();
  // Count 0 again (between tests).
  static void resetDependenceCount();

 private:
  BBHAccelerometerDelegate* liveDelegate(id& keptAlive) const;
  double gameTime() const;

  Ref<UIAccelerometer> deviceAccel_;
  Weak<NSObject> gameController_;
  BBHAccelerometerDelegate* delegate_ = nullptr;
  Weak<NSObject> delegateObject_;
  bool delegateIsObject_ = false;
  AccelEvent lastEvent_{};
};
