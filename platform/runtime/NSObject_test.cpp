/*
 * Checks object lifetime through a type that counts its own destructions: single deletion, weak
 * links turning nil, checked casts, and a weak lock competing with the last release on another
 * thread.
 */
#include "platform/runtime/NSObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Tracked : NSObject {
  // The counter belongs to the test and must outlive the object, which writes to it from its
  // destructor.
  explicit Tracked(int* deaths) : deaths(deaths) {}
  ~Tracked() override {
    // A reference taken while going must not delete the object twice.
    Ref<Tracked> self(this);
    ++*deaths;
  }
  int* deaths;
};

TEST(NSObjectTest, LastStrongReferenceDeletesOnce) {
  int deaths = 0;
  {
    Ref<Tracked> a = makeRef<Tracked>(&deaths);
    Ref<Tracked> b = a;
    EXPECT_EQ(a->retainCount(), 2u);
    a = nullptr;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(b->retainCount(), 1u);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(NSObjectTest, WeakLinkTurnsNilWhenObjectGoes) {
  int deaths = 0;
  Weak<Tracked> weak;
  Weak<NSObject> weakBase;
  {
    Ref<Tracked> strong = makeRef<Tracked>(&deaths);
    weak = strong;
    // Weak links of different static types share the object's one control block, so both must turn
    // nil together.
    weakBase = strong;
    EXPECT_EQ(weak.lock(), strong);
    EXPECT_EQ(weakBase.lock().get(), strong.get());
  }
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(weak.lock());
  EXPECT_TRUE(weakBase.expired());
  // Copying an expired link shares the same block and must not revive the target.
  Weak<Tracked> copy = weak;
  EXPECT_FALSE(copy.lock());
}

TEST(NSObjectTest, CastRefChecksTheDynamicType) {
  int deaths = 0;
  id object = makeRef<Tracked>(&deaths);
  EXPECT_TRUE(castRef<Tracked>(object));
  struct Other : NSObject {};
  EXPECT_FALSE(castRef<Other>(object));
}

TEST(NSObjectTest, WeakLockRacingLastReleaseNeverResurrects) {
  for (int round = 0; round < 200; ++round) {
    int deaths = 0;
    Ref<Tracked> strong = makeRef<Tracked>(&deaths);
    Weak<Tracked> weak = strong;
    std::thread locker([&] {
      for (int i = 0; i < 100; ++i) {
        // A successful lock may hold the last reference, in which case the object dies on this
        // thread at the end of the if.
        if (Ref<Tracked> got = weak.lock()) {
          EXPECT_GT(got->retainCount(), 0u);
        }
      }
    });
    strong = nullptr;
    // Joining first ensures that the locker's references are gone and its writes to deaths are
    // visible.
    locker.join();
    EXPECT_EQ(deaths, 1);
  }
}

}  // namespace
