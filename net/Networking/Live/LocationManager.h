#pragma once
// The device's location service as the live-play location cache uses it: a desired accuracy, a
// distance filter, start and stop, the current fix and a delegate told of new fixes and failures.
// This build has no location service of its own: the default manager never has a fix and never
// reports. A platform that has one (or a test) installs a maker of its own managers.

#include <functional>

#include "platform/runtime/NSObject.h"

class LocationManager;

// One fix: degrees, accuracies in metres (negative: not known).
class Location : public NSObject {
 public:
  Location(double latitude, double longitude, double horizontalAccuracy, double verticalAccuracy)
      : latitude(latitude), longitude(longitude), horizontalAccuracy(horizontalAccuracy),
        verticalAccuracy(verticalAccuracy) {}

  const double latitude;
  const double longitude;
  const double horizontalAccuracy;
  const double verticalAccuracy;
};

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  virtual void locationManagerDidUpdateToLocation(LocationManager* manager, const Ref<Location>& location) = 0;
  virtual void locationManagerDidFail(LocationManager* manager) = 0;
};

class LocationManager : public NSObject {
 public:
  static constexpr double kAccuracyThreeKilometers = 3000.0;

  using Maker = std::function<Ref<LocationManager>()>;
  // The installed maker's manager, else one that knows no location.
  static Ref<LocationManager> create();
  static void setMaker(Maker maker);  // nil: back to the default

  virtual void startUpdatingLocation() {}
  virtual void stopUpdatingLocation() {}
  virtual Ref<Location> location() const { return nullptr; }

  double desiredAccuracy() const noexcept { return desiredAccuracy_; }
  void setDesiredAccuracy(double metres) noexcept { desiredAccuracy_ = metres; }
  double distanceFilter() const noexcept { return distanceFilter_; }
  void setDistanceFilter(double metres) noexcept { distanceFilter_ = metres; }
  // Not retained: the delegate owns the manager.
  LocationManagerDelegate* delegate() const noexcept { return delegate_; }
  void setDelegate(LocationManagerDelegate* delegate) noexcept { delegate_ = delegate; }

 private:
  double desiredAccuracy_ = 0;
  double distanceFilter_ = 0;
  LocationManagerDelegate* delegate_ = nullptr;
};
