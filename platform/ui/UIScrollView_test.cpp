/*
 * Plays finger gestures into a scroll view in a window and checks where the content comes to rest
 * and which touches it heard. The fixture supplies the window, the view, a content view that logs
 * its touches and a delegate that records when motion ended. Gestures go in through UIInjection,
 * and scope.runFor lets time pass between the events and afterwards, so a test sees the delayed
 * touch-down, the slide or the bounce before it compares offsets. Expected slides are computed
 * from the view's own constants.
 */
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

using Log = std::vector<std::string>;

// Content that writes down the touches it hears.
class TouchLogView : public UIView {
 public:
  using UIView::UIView;
  void touchesBeganWithEvent(NSSet*, UIEvent*) override { log.push_back("began"); }
  void touchesMovedWithEvent(NSSet*, UIEvent*) override { log.push_back("moved"); }
  void touchesEndedWithEvent(NSSet*, UIEvent*) override { log.push_back("ended"); }
  void touchesCancelledWithEvent(NSSet*, UIEvent*) override { log.push_back("cancelled"); }
  Log log;
};

// An NSObject because the scroll view takes its delegate as an object and holds it weakly; the
// fixture's Ref keeps it alive.
class EndLog : public NSObject, public UIScrollViewDelegate {
 public:
  void scrollViewDidEndDecelerating(UIScrollView*) override { endedAt = Clock::shared()->monotonic(); }
  void scrollViewDidEndScrollingAnimation(UIScrollView*) override { animationEnded = true; }
  // Stays at -1 until a deceleration or a bounce back ends, so a missing call cannot pass for a
  // real time.
  NSTimeInterval endedAt = -1;
  bool animationEnded = false;
};

// In seconds: a finger moving 10 points per kFrame has a speed of 1 point per millisecond.
constexpr NSTimeInterval kFrame = 0.01;

class UIScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(scroller);
    scroller->setContentSize(CGSizeMake(320, 100000));
    scroller->addSubview(content);
    scroller->setDelegate(ends);
    // Offsets run from 0 to 100000 - 480 = 99520, so starting at 5000 keeps ordinary drags and
    // flicks clear of both edges. The content is exactly as wide as the view, which leaves no room
    // to scroll sideways.
    scroller->setContentOffset({0, 5000});
  }

  // A finger from `from` by `by` in `steps` moves, one every kFrame, after resting `rest`.
  void drag(CGPoint from, CGPoint by, int steps, NSTimeInterval rest, NSTimeInterval restBeforeLift) {
    UIInjection::touch(1, UITouchPhaseBegan, from);
    scope.runFor(rest);
    CGPoint at = from;
    for (int i = 1; i <= steps; ++i) {
      scope.runFor(kFrame);
      // Worked out from the start rather than added up, so rounding does not build up and the last
      // move lands on `from` + `by`.
      at = {from.x + by.x * CGFloat(i) / CGFloat(steps), from.y + by.y * CGFloat(i) / CGFloat(steps)};
      UIInjection::touch(1, UITouchPhaseMoved, at);
    }
    scope.runFor(restBeforeLift);
    // Lifts where the last move was, so the lift adds no travel. A long `restBeforeLift` makes a
    // plain drag, 0 makes a flick.
    UIInjection::touch(1, UITouchPhaseEnded, at);
  }

  // Declared first, so it is set up before the window and views and torn down after them.
  UITestScope scope;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  Ref<UIScrollView> scroller = makeRef<UIScrollView>(CGRectMake(0, 0, 320, 480));
  Ref<TouchLogView> content = makeRef<TouchLogView>(CGRectMake(0, 0, 320, 100000));
  Ref<EndLog> ends = makeRef<EndLog>();
};

TEST_F(UIScrollViewTest, TouchesReachTheContentByTheirPath) {
  const struct {
    const char* name;
    CGPoint by;
    NSTimeInterval rest;
    CGFloat scrolled;
    Log expected;
  } cases[] = {
      {"drag at once: a scroll the content never hears", {0, -100}, 0, 100, {}},
      {"drag after resting: the content's touch is cancelled", {0, -100}, 0.2, 100, {"began", "cancelled"}},
      // The content hears the touch-down once the finger is 10 sideways, at the second move.
      {"sideways: stays with the content", {60, 0}, 0, 0,
       {"began", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "ended"}},
      {"small wobble then lift: a tap", {0, -6}, 0, 0, {"began", "ended"}},
  };
  for (const auto& c : cases) {
    content->log.clear();
    scroller->setContentOffset({0, 5000});
    // The first upward move is 10 points and meets the threshold at once, and the full 100 must
    // still be scrolled. After a rest of 0.2 s the content has had its touch-down (due at 0.15 s),
    // hence the cancel. The wobble's moves are over at 0.1 s, before that delay, so no "moved" is
    // logged. Resting 0.2 s before the lift rules out a slide.
    drag({160, 300}, c.by, 10, c.rest, 0.2);
    scope.runFor(5);
    EXPECT_FLOAT_EQ(scroller->contentOffset().y, 5000 + c.scrolled) << c.name;
    EXPECT_EQ(content->log, c.expected) << c.name;
  }
}

TEST_F(UIScrollViewTest, TouchDownReachesTheContentAfterTheDelayOrAtAQuickLift) {
  UIInjection::touch(1, UITouchPhaseBegan, {160, 300});
  // 0.1 s is short of the 0.15 s delay; the next 0.1 s crosses it.
  scope.runFor(0.1);
  EXPECT_TRUE(content->log.empty());
  scope.runFor(0.1);
  EXPECT_EQ(content->log, Log{"began"});
  UIInjection::touch(1, UITouchPhaseEnded, {160, 300});
  EXPECT_EQ(content->log, (Log{"began", "ended"}));

  content->log.clear();
  UIInjection::touch(1, UITouchPhaseBegan, {160, 300});
  scope.runFor(0.05);
  EXPECT_TRUE(content->log.empty());
  UIInjection::touch(1, UITouchPhaseEnded, {160, 300});
  EXPECT_EQ(content->log, (Log{"began", "ended"}));
  // Waits past the delay to show that the touch-down given at the lift is not given again.
  scope.runFor(1);
  EXPECT_EQ(content->log, (Log{"began", "ended"}));
}

// Velocity v points per ms decays by 0.998 per ms until it falls under 0.01: the content goes
// (v − 0.01) / −ln 0.998 further and stops after ln(0.01 / v) / ln 0.998 ms.
TEST_F(UIScrollViewTest, AFlickGoesOnByItsVelocity) {
  for (const double velocity : {0.5, 1.0, 2.0}) {
    scroller->setContentOffset({0, 5000});
    ends->endedAt = -1;
    // At 0.5 points per ms a move covers 5 points, and ten of them 50.
    const CGFloat perStep = CGFloat(velocity * kFrame * 1000);
    drag({160, 400}, {0, -perStep * 10}, 10, 0, 0);
    const NSTimeInterval lifted = Clock::shared()->monotonic();
    const CGFloat atLift = scroller->contentOffset().y;
    EXPECT_TRUE(scroller->isDecelerating());
    scope.runFor(10);
    // For a speed of 1 this is 0.99 / 0.002002, about 494 points, and the stop comes after about
    // 2300 ms. The 17 ms tolerance below is about one frame at 60 Hz.
    const double distance = (velocity - UIScrollView::kMinimumVelocity) / -std::log(UIScrollView::kDecelerationPerMillisecond);
    const double stopMs = std::log(UIScrollView::kMinimumVelocity / velocity) / std::log(UIScrollView::kDecelerationPerMillisecond);
    EXPECT_NEAR(scroller->contentOffset().y - atLift, distance, 0.5) << velocity;
    EXPECT_NEAR((ends->endedAt - lifted) * 1000, stopMs, 17) << velocity;
    EXPECT_FALSE(scroller->isDecelerating());
  }
}

// Real events come in batches: moves microseconds apart, one batch a frame, the lift a little later.
// The flick takes the finger's speed over its recent moves; a finger that stood still throws nothing.
TEST_F(UIScrollViewTest, AFlickFromBatchedMovesGoesOnUnlessTheFingerRested) {
  constexpr NSTimeInterval kBatchFrame = 0.016;
  constexpr CGFloat kPerMove = 4;  // three moves a frame: 0.75 points per ms
  const struct {
    const char* name;
    NSTimeInterval restBeforeLift;
    bool slides;
  } cases[] = {
      {"lift 8 ms after the last batch", 0.008, true},
      {"finger held still before lifting", 0.12, false},
  };
  for (const auto& c : cases) {
    scroller->setContentOffset({0, 5000});
    CGPoint at{160, 400};
    UIInjection::touch(1, UITouchPhaseBegan, at);
    for (int frame = 0; frame < 10; ++frame) {
      scope.runFor(kBatchFrame - 0.001);
      // The third move comes with no time passed since the second, so a speed taken from the last
      // two moves alone would divide by zero. The 1 ms gap makes up the frame's 16 ms.
      for (const NSTimeInterval gap : {0.0, 0.001, 0.0}) {
        scope.runFor(gap);
        at.y -= kPerMove;
        UIInjection::touch(1, UITouchPhaseMoved, at);
      }
    }
    scope.runFor(c.restBeforeLift);
    UIInjection::touch(1, UITouchPhaseEnded, at);
    const CGFloat atLift = scroller->contentOffset().y;
    EXPECT_EQ(scroller->isDecelerating(), c.slides) << c.name;
    scope.runFor(10);
    // Batches at the window's edges make the measured speed a little off the finger's.
    const double speed = 3 * kPerMove / (kBatchFrame * 1000);
    // 12 points in 16 ms is 0.75 points per ms, which slides about 370 points; a quarter of that
    // is allowed either way.
    const double distance = (speed - UIScrollView::kMinimumVelocity) / -std::log(UIScrollView::kDecelerationPerMillisecond);
    EXPECT_NEAR(scroller->contentOffset().y - atLift, c.slides ? distance : 0, distance * 0.25) << c.name;
  }
}

TEST_F(UIScrollViewTest, PastAnEdgeTheDragRubberBandsAndTheContentReturns) {
  scroller->setContentOffset({0, 0});
  drag({160, 100}, {0, 100}, 10, 0, 0.2);
  // Past the edge the content follows at half the finger's travel: 100 points down give -50.
  EXPECT_FLOAT_EQ(scroller->contentOffset().y, -50);
  scope.runFor(3);
  EXPECT_FLOAT_EQ(scroller->contentOffset().y, 0);
  // The return from an edge also reports the end of deceleration, though no flick came before it.
  EXPECT_GE(ends->endedAt, 0);

  // A flick toward the far edge stops there after overshooting.
  scroller->setContentOffset({0, 100000 - 480 - 50});
  // The edge is 50 points away, so this drag crosses it before the lift and the flick starts from
  // beyond it.
  drag({160, 400}, {0, -100}, 10, 0, 0);
  scope.runFor(5);
  EXPECT_FLOAT_EQ(scroller->contentOffset().y, 100000 - 480);
}

TEST_F(UIScrollViewTest, AProgramScrollAnimatesOnTheClock) {
  scroller->setContentOffsetAnimated({0, 6000}, true);
  // The animated call itself moves nothing; the offset changes as time runs.
  EXPECT_FLOAT_EQ(scroller->contentOffset().y, 5000);
  scope.runFor(UIScrollView::kScrollAnimationDuration / 2);
  EXPECT_GT(scroller->contentOffset().y, 5000);
  EXPECT_LT(scroller->contentOffset().y, 6000);
  EXPECT_FALSE(ends->animationEnded);
  scope.runFor(UIScrollView::kScrollAnimationDuration);
  EXPECT_FLOAT_EQ(scroller->contentOffset().y, 6000);
  EXPECT_TRUE(ends->animationEnded);

  scroller->setContentOffsetAnimated({0, 7000}, false);
  EXPECT_FLOAT_EQ(scroller->contentOffset().y, 7000);
}

TEST_F(UIScrollViewTest, ATouchOnMovingContentStopsItAndTheContentHearsNothing) {
  drag({160, 400}, {0, -200}, 10, 0, 0);
  scope.runFor(0.1);
  // The flick leaves at 2 points per ms and would run for over 2 s, so 0.1 s later the tap surely
  // meets moving content.
  ASSERT_TRUE(scroller->isDecelerating());
  content->log.clear();
  UIInjection::tap(1, {160, 300});
  const CGFloat stopped = scroller->contentOffset().y;
  scope.runFor(1);
  EXPECT_FALSE(scroller->isDecelerating());
  EXPECT_FLOAT_EQ(scroller->contentOffset().y, stopped);
  EXPECT_TRUE(content->log.empty());
}

// A list that refuses program scrolls, as the grouped social table does, still follows the finger.
class NoProgramScrolls : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  void setContentOffsetAnimated(CGPoint, bool) override {}
};

TEST_F(UIScrollViewTest, DragsMoveTheOffsetDirectlyNotThroughProgramScrolls) {
  auto refusing = makeRef<NoProgramScrolls>(CGRectMake(0, 0, 320, 480));
  refusing->setContentSize(CGSizeMake(320, 2000));
  // Takes the fixture's view out so that the touches land on the refusing one.
  scroller->removeFromSuperview();
  window->addSubview(refusing);
  refusing->setContentOffsetAnimated({0, 500}, true);
  drag({160, 300}, {0, -100}, 10, 0, 0.2);
  // Had the drag gone through the overridden method, the offset would still be 0.
  EXPECT_FLOAT_EQ(refusing->contentOffset().y, 100);
}

}  // namespace
