#pragma once
// The coarse device position that the live login may send, so that the service can list nearby
// players. Asks the location service for about three kilometres for a minute after it is made,
// and keeps the last fix in the user defaults ("last_latitude", "last_longitude") for later runs.

#include "net/Networking/Live/LocationManager.h"
#include "platform/foundation/NSTimer.h"
#include "platform/runtime/Selector.h"

class BBHLocationCache : public NSObject, public LocationManagerDelegate {
 public:
  static constexpr double kDistanceFilter = 500.0;
  static constexpr double kCoarsestKeptAccuracy = 500.0;
  static constexpr NSTimeInterval kUpdatingTime = 60.0;

  BBHLocationCache();
  ~BBHLocationCache() override;
  // +sharedCache: made on first use and kept for the process; tests start afresh.
  static Ref<BBHLocationCache> sharedCache();
  static void resetSharedCache();

  // The selector receives the new location, or nil when the location service failed; only sent
  // when the target responds to it. The target is not retained.
  void setTargetSelector(const id& target, Selector selector);
  // The current fix, else the last one stored (0 when none ever was).
  double latitude() const;
  double longitude() const;
  bool hasAnyIdeaWhereWeAre() const;  // neither coordinate is 0

  const Ref<LocationManager>& lm() const noexcept { return lm_; }
  void locationManagerDidUpdateToLocation(LocationManager* manager, const Ref<Location>& location) override;
  void locationManagerDidFail(LocationManager* manager) override;

 private:
  void tellTarget(const id& location);

  Ref<LocationManager> lm_;
  Weak<NSObject> delegate_;
  Selector selector_;
  Ref<NSTimer> stopTimer_;
};
