/*
 * Drives the cache with a fake location manager, a temporary home for the defaults and a virtual
 * clock, so that a minute passes without waiting. The fixture installs a maker that hands out the
 * fake when the cache is constructed; a test must therefore ask for the shared cache before it
 * uses manager. Reports then enter through the manager's delegate, as a device's would, and come
 * out in the target's list and in the user defaults.
 */
#include "net/Networking/Live/BBHLocationCache.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"

// A screen waiting for a position.
class LocationCacheTestTarget : public NSObject {
  BOPBOP_CLASS(LocationCacheTestTarget, NSObject)
 public:
  void located(const id& location) { told.push_back(location); }
  std::vector<id> told;
};

// Registering the name is what makes respondsToSelector accept "located:"; an unregistered
// selector is skipped by the cache.
BOPBOP_REGISTER(LocationCacheTestTarget) { cls.method<&LocationCacheTestTarget::located>("located:"); }

namespace {

// The location service of a device, driven by the test.
class LocationCacheTestManager : public LocationManager {
 public:
  void startUpdatingLocation() override { updating = true; }
  void stopUpdatingLocation() override { updating = false; }
  Ref<Location> location() const override { return fix; }
  void report(double latitude, double longitude, double horizontal, double vertical) {
    // The fix is set before the delegate hears of it, so location() already agrees with the report
    // during the callback.
    fix = makeRef<Location>(latitude, longitude, horizontal, vertical);
    delegate()->locationManagerDidUpdateToLocation(this, fix);
  }

  bool updating = false;
  Ref<Location> fix;
};

class BBHLocationCacheTest : public ::testing::Test {
 protected:
  BBHLocationCacheTest() {
    // A cache left from before would keep its old manager, and the maker below would not run.
    BBHLocationCache::resetSharedCache();
    LocationManager::setMaker([this] {
      manager = makeRef<LocationCacheTestManager>();
      return Ref<LocationManager>(manager);
    });
  }
  ~BBHLocationCacheTest() override {
    // The cache goes while the clock and the temporary home still exist, as members are destroyed
    // after this body.
    BBHLocationCache::resetSharedCache();
    // The maker captures this fixture, so it must not stay installed beyond it.
    LocationManager::setMaker(nullptr);
  }

  TemporaryHome home;
  VirtualTimeScope time;
  Ref<LocationCacheTestManager> manager;
  Ref<LocationCacheTestTarget> target = makeRef<LocationCacheTestTarget>();
};

TEST_F(BBHLocationCacheTest, AsksForAboutThreeKilometresForAMinute) {
  const Ref<BBHLocationCache> cache = BBHLocationCache::sharedCache();
  EXPECT_EQ(BBHLocationCache::sharedCache().get(), cache.get());
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->desiredAccuracy(), 3000.0);
  EXPECT_EQ(manager->distanceFilter(), 500.0);
  EXPECT_TRUE(manager->updating);
  // The two steps straddle the 60 second limit: still running at 59.9, stopped by 60.1.
  time.runFor(59.9);
  EXPECT_TRUE(manager->updating);
  time.runFor(0.2);
  EXPECT_FALSE(manager->updating);
}

TEST_F(BBHLocationCacheTest, NewFixIsStoredAndToldAndARoughOneAsksFor500Metres) {
  const Ref<BBHLocationCache> cache = BBHLocationCache::sharedCache();
  cache->setTargetSelector(target, "located:");
  struct Case {
    double horizontal, vertical, desiredBefore, desiredAfter;
  };
  const Case cases[] = {
      {100, 100, 3000, 3000},  // good enough: nothing asked
      {1000, 10, 3000, 500},
      {10, 501, 3000, 500},
      {1000, 1000, 100, 100},  // already finer than 500 m
  };
  for (const Case& c : cases) {
    // Set afresh for each case, because an earlier rough fix has already lowered it to 500.
    manager->setDesiredAccuracy(c.desiredBefore);
    manager->report(48.25, 16.5, c.horizontal, c.vertical);
    EXPECT_EQ(manager->desiredAccuracy(), c.desiredAfter) << c.horizontal << " " << c.vertical;
  }
  // Roughness changes only what is asked of the manager; all four fixes still reach the target.
  ASSERT_EQ(target->told.size(), 4u);
  EXPECT_EQ(target->told.back().get(), manager->fix.get());
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->doubleForKey("last_latitude"), 48.25);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->doubleForKey("last_longitude"), 16.5);
  EXPECT_TRUE(cache->hasAnyIdeaWhereWeAre());
  // A failure tells the target nil.
  manager->delegate()->locationManagerDidFail(manager.get());
  ASSERT_EQ(target->told.size(), 5u);
  EXPECT_FALSE(target->told.back());
}

TEST_F(BBHLocationCacheTest, WithoutAFixTheStoredPositionAnswers) {
  const Ref<BBHLocationCache> cache = BBHLocationCache::sharedCache();
  EXPECT_EQ(cache->latitude(), 0);
  EXPECT_FALSE(cache->hasAnyIdeaWhereWeAre());
  // Written straight to the defaults, as if an earlier run had stored it; the fake has no fix to
  // put before it.
  NSUserDefaults::standardUserDefaults()->setDoubleForKey(-33.75, "last_latitude");
  EXPECT_FALSE(cache->hasAnyIdeaWhereWeAre());  // one coordinate is still 0
  NSUserDefaults::standardUserDefaults()->setDoubleForKey(151.25, "last_longitude");
  EXPECT_TRUE(cache->hasAnyIdeaWhereWeAre());
  EXPECT_EQ(cache->latitude(), -33.75);
  EXPECT_EQ(cache->longitude(), 151.25);
}

TEST_F(BBHLocationCacheTest, DefaultManagerKnowsNoLocation) {
  // Has to come before the cache is made, since the constructor takes its manager from the maker
  // once.
  LocationManager::setMaker(nullptr);
  const Ref<BBHLocationCache> cache = BBHLocationCache::sharedCache();
  EXPECT_FALSE(cache->lm()->location());
  EXPECT_FALSE(cache->hasAnyIdeaWhereWeAre());
  time.runFor(61);  // its stop timer finds nothing to stop
}

TEST_F(BBHLocationCacheTest, TargetsThatDoNotAnswerOrHaveGoneAreNotCalled) {
  const Ref<BBHLocationCache> cache = BBHLocationCache::sharedCache();
  cache->setTargetSelector(target, "noSuchSelector:");
  manager->report(1, 2, 10, 10);
  EXPECT_TRUE(target->told.empty());
  // The temporary is the target's only owner, so the cache's weak reference is empty by the next
  // report.
  cache->setTargetSelector(makeRef<LocationCacheTestTarget>(), "located:");  // gone at once
  manager->report(1, 2, 10, 10);
  // Storing does not depend on anybody listening.
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->doubleForKey("last_longitude"), 2);
}

TEST_F(BBHLocationCacheTest, StopTimerGoesWithTheCache) {
  // The returned reference ends with this statement, which leaves the shared slot as the only
  // owner; the reset can then destroy the cache.
  Weak<BBHLocationCache> weak(BBHLocationCache::sharedCache());
  // Keeps the manager alive past the cache, so its final state can be checked.
  const Ref<LocationCacheTestManager> made = manager;
  BBHLocationCache::resetSharedCache();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(made->updating);
  EXPECT_FALSE(made->delegate());
  // Runs past the minute at which the invalidated timer would have fired.
  time.runFor(61);
}

}  // namespace
