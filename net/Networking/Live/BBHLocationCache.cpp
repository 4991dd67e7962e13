/*
 * Runs a location manager for the first minute of the cache's life, writes each fix it reports to
 * the user defaults and then passes it to one target. Readers get the manager's current fix when
 * there is one and the stored pair otherwise, so a position from an earlier run answers until a
 * new one arrives. The delegate callbacks, the stop timer and the destructor all work on the one
 * manager made in the constructor.
 */
#include "net/Networking/Live/BBHLocationCache.h"

#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr const char* kLastLatitudeKey = "last_latitude";
constexpr const char* kLastLongitudeKey = "last_longitude";

// Returns the slot itself, so that sharedCache can fill it and resetSharedCache can empty it for a
// fresh start.
Ref<BBHLocationCache>& sharedInstance() {
  static Ref<BBHLocationCache> shared;
  return shared;
}

}  // namespace

BBHLocationCache::BBHLocationCache() : lm_(LocationManager::create()) {
  lm_->setDesiredAccuracy(LocationManager::kAccuracyThreeKilometers);
  lm_->setDistanceFilter(kDistanceFilter);
  lm_->setDelegate(this);
  lm_->startUpdatingLocation();
  // A coarse position is all the rooms need; the service is not kept running for it.
  Weak<BBHLocationCache> weak(this);
  stopTimer_ = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(kUpdatingTime, false, [weak](NSTimer*) {
    if (Ref<BBHLocationCache> self = weak.lock()) self->lm_->stopUpdatingLocation();
  });
}

BBHLocationCache::~BBHLocationCache() {
  stopTimer_->invalidate();
  // The manager can outlive the cache, since lm() hands it out, and must not call back into a
  // destroyed delegate.
  lm_->setDelegate(nullptr);
  lm_->stopUpdatingLocation();
}

Ref<BBHLocationCache> BBHLocationCache::sharedCache() {
  Ref<BBHLocationCache>& shared = sharedInstance();
  if (!shared) shared = makeRef<BBHLocationCache>();
  return shared;
}

void BBHLocationCache::resetSharedCache() { sharedInstance() = nullptr; }

void BBHLocationCache::setTargetSelector(const id& target, Selector selector) {
  delegate_ = target.get();
  selector_ = selector;
}

double BBHLocationCache::latitude() const {
  if (Ref<Location> fix = lm_->location()) return fix->latitude;
  return NSUserDefaults::standardUserDefaults()->doubleForKey(kLastLatitudeKey);
}

double BBHLocationCache::longitude() const {
  if (Ref<Location> fix = lm_->location()) return fix->longitude;
  return NSUserDefaults::standardUserDefaults()->doubleForKey(kLastLongitudeKey);
}

bool BBHLocationCache::hasAnyIdeaWhereWeAre() const { return latitude() != 0 && longitude() != 0; }

void BBHLocationCache::locationManagerDidUpdateToLocation(LocationManager* manager, const Ref<Location>& location) {
  if (!location) return;
  // One bad axis is enough: 10 m across but 501 m in height is rough.
  const bool rough = location->horizontalAccuracy > kCoarsestKeptAccuracy ||
                     location->verticalAccuracy > kCoarsestKeptAccuracy;
  // Accuracy is only ever tightened here: 3000 becomes 500, while a manager already set to 100
  // keeps it.
  if (rough && manager->desiredAccuracy() > kCoarsestKeptAccuracy) manager->setDesiredAccuracy(kCoarsestKeptAccuracy);
  Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
  defaults->setDoubleForKey(location->longitude, kLastLongitudeKey);
  defaults->setDoubleForKey(location->latitude, kLastLatitudeKey);
  // Told last, so a target that reads the stored position in its callback finds this fix.
  tellTarget(location);
}

void BBHLocationCache::locationManagerDidFail(LocationManager*) { tellTarget(nullptr); }

void BBHLocationCache::tellTarget(const id& location) {
  // The strong reference keeps the target alive through the call.
  const id target = delegate_.lock();
  if (target && selector_ && target->respondsToSelector(selector_)) target->performSelectorWithObject(selector_, location);
}
