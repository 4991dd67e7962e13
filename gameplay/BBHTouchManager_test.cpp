/*
 * Feeds a fresh shared manager with reports made from test fingers, and checks which live touch a
 * move changes, which one an end removes and which one a radius search finds. The helpers build a
 * new BBHTouch for each report, so the manager has to match on content and not on object identity.
 * Moves match by position and ends by finger, and several tests turn on that difference.
 */
#include "gameplay/BBHTouchManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An NSObject so that a touch can hold it as its lock, and a BBHTouchOwner so that the manager's
// dynamic_cast finds it. It keeps raw pointers, so a test must hold the touch itself to compare it
// afterwards.
class Owner : public NSObject, public BBHTouchOwner {
 public:
  void touchEnded(BBHTouch* touch) override { ended.push_back(touch); }
  std::vector<BBHTouch*> ended;
};

class BBHTouchManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before touchCenter, which hands back an existing instance if there is one.
    BBHTouchManager::resetTouchCenter();
    manager = BBHTouchManager::touchCenter();
  }
  void TearDown() override { BBHTouchManager::resetTouchCenter(); }

  // A finger coming down: the live touch the view would hand the manager.
  Ref<BBHTouch> down(const Ref<UITouch>& finger, vec2_s at, double time = 1) {
    // The object returned is the very one in the manager's list, so a test sees later moves
    // through it.
    auto touch = BBHTouch::touchWithPosLastPosTapsTimeStartedSystemTouch(at, at, 1, time, finger.get());
    manager->receiveNewTouch(touch.get());
    return touch;
  }
  void move(const Ref<UITouch>& finger, vec2_s from, vec2_s to, double time, int32_t taps = 1) {
    // The manager compares `from` with the live touch's position and never looks at the finger.
    // The time goes in as the start, which the constructor also copies to timeLastModified, the
    // value a move passes on.
    manager->touchMoved(BBHTouch::touchWithPosLastPosTapsTimeStartedSystemTouch(to, from, taps, time, finger.get()).get());
  }
  void lift(const Ref<UITouch>& finger, vec2_s at) {
    manager->touchEnded(BBHTouch::touchWithPosLastPosTapsTimeStartedSystemTouch(at, at, 1, 9, finger.get()).get());
  }

  Ref<BBHTouchManager> manager;
  // Held here because a touch refers to its finger weakly: without an owner the finger would be
  // gone and no lift could match.
  Ref<UITouch> finger = makeRef<UITouch>(), otherFinger = makeRef<UITouch>();
};

TEST_F(BBHTouchManagerTest, TheSharedManagerIsMadeOnce) {
  EXPECT_EQ(BBHTouchManager::touchCenter(), manager);
  EXPECT_TRUE(manager->touches().empty());
}

TEST_F(BBHTouchManagerTest, MoveFollowsTheLiveTouchNearThePreviousPosition) {
  const auto touch = down(finger, {100, 100});
  move(finger, {100, 100}, {104, 107}, 2.5, 2);
  EXPECT_EQ(touch->pos().x, 104);
  EXPECT_EQ(touch->pos().y, 107);
  EXPECT_EQ(touch->lastPos().x, 100);
  EXPECT_EQ(touch->lastPos().y, 100);
  EXPECT_EQ(touch->timeLastModified(), 2.5);
  EXPECT_EQ(touch->timeStarted(), 1);
  EXPECT_EQ(touch->tapCount(), 2);
}

TEST_F(BBHTouchManagerTest, FingerThatJumpsPastTenPointsIsLostForMovesButFoundAtItsEnd) {
  const auto touch = down(finger, {100, 100});
  const auto owner = makeRef<Owner>();
  touch->lockToObject(owner);
  move(finger, {100, 100}, {100, 112}, 2);  // matched: 0 points from the touch
  move(finger, {100, 112.5f}, {100, 130}, 3);  // the report says 112.5, the touch is at 112: still matched
  ASSERT_EQ(touch->pos().y, 130);
  // 140 − 130 = 10 fails the strict comparison. A missed move leaves the live touch at 130, so the
  // next report, 20 points off, misses too.
  move(finger, {100, 140}, {100, 150}, 4);  // exactly 10 points away: not closer than 10
  move(finger, {100, 150}, {100, 160}, 5);
  EXPECT_EQ(touch->pos().y, 130);
  EXPECT_EQ(touch->timeLastModified(), 3);
  lift(finger, {100, 160});
  EXPECT_EQ(owner->ended, std::vector<BBHTouch*>{touch.get()});
  EXPECT_TRUE(manager->touches().empty());
}

TEST_F(BBHTouchManagerTest, MoveUpdatesTheFirstCloseTouchEvenOfAnotherFinger) {
  const auto first = down(finger, {100, 100});
  const auto second = down(otherFinger, {106, 100});
  // The first touch is 6 points away and the second 0, but the search stops at the first one under
  // 10.
  move(otherFinger, {106, 100}, {110, 120}, 2);  // both lie within 10 points of 106,100
  EXPECT_EQ(first->pos().x, 110);
  EXPECT_EQ(first->pos().y, 120);
  EXPECT_EQ(second->pos().x, 106);
}

TEST_F(BBHTouchManagerTest, EndTellsOnlyTheLockOwnerOfThatFingerAndRemovesItsTouch) {
  const auto first = down(finger, {10, 10});
  const auto second = down(otherFinger, {200, 200});
  const auto owner = makeRef<Owner>();
  second->lockToObject(owner);
  lift(otherFinger, {10, 10});  // the position does not matter, the finger does
  EXPECT_EQ(owner->ended, std::vector<BBHTouch*>{second.get()});
  ASSERT_EQ(manager->touches().size(), 1u);
  EXPECT_EQ(manager->touches()[0], first);
  lift(otherFinger, {10, 10});  // already gone
  lift(finger, {10, 10});  // no owner: only removed
  EXPECT_EQ(owner->ended.size(), 1u);
  EXPECT_TRUE(manager->touches().empty());
}

TEST_F(BBHTouchManagerTest, TouchInRadiusIsTheFirstLiveTouchCloserThanTheRadius) {
  EXPECT_FALSE(manager->touchInRadiusFromPos(50, {0, 0, 0}));
  const auto far = down(finger, {100, 100});
  const auto near = down(otherFinger, {20, 0});
  // This finger dies with the statement; the radius search needs only the touch's position.
  const auto nearer = down(makeRef<UITouch>(), {10, 0});
  // The distances in list order are about 141, 20 and 10, so 30 skips only the first.
  EXPECT_EQ(manager->touchInRadiusFromPos(30, {0, 0, 0}), near) << "the first, not the nearest";
  EXPECT_EQ(manager->touchInRadiusFromPos(15, {0, 0, 0}), nearer);
  // Depth counts: the nearest touch is √(10² + 12²) ≈ 15.6 away, though only 10 in the plane.
  EXPECT_FALSE(manager->touchInRadiusFromPos(15, {0, 0, 12})) << "a touch lies at z = 0";
  EXPECT_FALSE(manager->touchInRadiusFromPos(10, {0, 0, 0}));
  EXPECT_EQ(manager->touchInRadiusFromPos(200, {0, 0, 0}), far);
}

}  // namespace
