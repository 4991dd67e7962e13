#pragma once
// Shakes of the device: the reported shake and the count of things that can answer one now,
// which raises the accelerometer's sampling rate. The sampling itself comes with the input layer.

#include <cstdint>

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

class BBHAccelerometer {
 public:
  // A change below −1 counts as −1 and above 1 as +1; the count never falls below 0. The new count.
  static int32_t changeDependenceCount(int32_t change);
  static int32_t dependenceCount();
};
