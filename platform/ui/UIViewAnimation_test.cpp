/*
 * Drives block animations and explicit layer animations on virtual time, and checks what the layer
 * presents and what the delegate hears. A block test opens a block, changes a view and commits,
 * then advances the clock with runFor, which lets the scheduled stop timers fire. The listener
 * stores those messages with their arrival times, so order, finished flag and time can be compared
 * after the run. Block setters act on the innermost open block, so they have to come between the
 * begin and commit calls.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/UIView.h"
#include "platform/ui/testing/UITestScope.h"

// What animation delegates are told, with the virtual time of each message.
class AnimationListener : public NSObject {
  BOPBOP_CLASS(AnimationListener, NSObject)
 public:
  // One received message, with the ID copied into a plain string; context stays a bare pointer and
  // is compared by address.
  struct Stop {
    std::string animationID;
    bool finished;
    void* context;
    NSTimeInterval at;
  };
  // The sender fits its arguments to this signature by type code, so finished arrives as a number
  // object here. A null number counts as not finished.
  void animationDidStopFinishedContext(Ref<NSString> animationID, Ref<NSNumber> finished, void* context) {
    stops.push_back({animationID ? animationID->UTF8String() : "", finished && finished->boolValue(), context,
                     Clock::shared()->monotonic()});
  }
  // This form takes a raw boolean and carries neither ID nor context, hence the fixed label that
  // marks such entries in stops.
  void animationDidStopFinished(CAAnimation*, bool finished) {
    stops.push_back({"explicit", finished, nullptr, Clock::shared()->monotonic()});
  }
  std::vector<Stop> stops;
};

// Stop messages are looked up by these selector strings. A spelling that differs from the sender's
// gives no error: the message is skipped and stops stays empty.
BOPBOP_REGISTER(AnimationListener) {
  cls.method<&AnimationListener::animationDidStopFinishedContext>("animationDidStop:finished:context:");
  cls.method<&AnimationListener::animationDidStopFinished>("animationDidStop:finished:");
}

namespace {

const Selector kDidStop("animationDidStop:finished:context:");

class UIViewAnimationTest : public ::testing::Test {
 protected:
  // Members are built in order, so the scope is in place before the listener is made and outlives
  // it.
  UITestScope scope;
  Ref<AnimationListener> listener = makeRef<AnimationListener>();

  // Leaves the block open, so the test must commit it. Until the test sets them, the duration is
  // 0.2 s, the delay 0 and the curve ease-in-out.
  void begin(const char* name, void* context = nullptr) {
    UIView::beginAnimationsContext(NSString::stringWithUTF8String(name), context);
    UIView::setAnimationDelegate(listener);
    UIView::setAnimationDidStopSelector(kDidStop);
  }
};

TEST_F(UIViewAnimationTest, TheNewValueHoldsAtOnceAndIsShownAlongTheCurve) {
  const auto view = makeRef<UIView>(CGRectMake(0, 0, 100, 100));
  begin("fade");
  UIView::setAnimationDuration(1.0);
  UIView::setAnimationCurve(UIViewAnimationCurveLinear);
  view->setAlpha(0);
  view->setCenter(CGPointMake(150, 50));
  UIView::commitAnimations();
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->center(), CGPointMake(150, 50));
  // The frame puts the center at x 50, so the move covers 100 points. At 0.25 s of 1 s the linear
  // curve gives x = 50 + 0.25 * 100 = 75 and opacity 1 - 0.25 = 0.75; the sample at 2.0 checks
  // that the end values hold.
  const struct {
    NSTimeInterval at;
    float opacity;
    CGFloat x;
  } samples[] = {{0, 1, 50}, {0.25, 0.75f, 75}, {0.5, 0.5f, 100}, {1.0, 0, 150}, {2.0, 0, 150}};
  NSTimeInterval now = 0;
  for (const auto& sample : samples) {
    // Sample times are absolute but runFor takes a step, so the steps are 0, 0.25, 0.25, 0.5 and
    // 1.
    scope.runFor(sample.at - now);
    now = sample.at;
    EXPECT_NEAR(view->layer()->presentationOpacity(scope.time().elapsed()), sample.opacity, 1e-4) << sample.at;
    EXPECT_NEAR(view->layer()->presentationPosition(scope.time().elapsed()).x, sample.x, 1e-3) << sample.at;
  }
  // The stop timer at 1.0 s has removed the block's animations, leaving the model values to be
  // shown.
  EXPECT_FALSE(view->layer()->hasAnimations());
}

TEST_F(UIViewAnimationTest, EaseInOutIsSlowAtBothEnds) {
  // Each curve is compared with straight-line progress, where the result would equal the time
  // fraction.
  EXPECT_NEAR(easedProgress(UIViewAnimationCurveEaseInOut, 0.5f), 0.5f, 1e-3);
  EXPECT_LT(easedProgress(UIViewAnimationCurveEaseInOut, 0.1f), 0.1f);
  EXPECT_GT(easedProgress(UIViewAnimationCurveEaseInOut, 0.9f), 0.9f);
  EXPECT_LT(easedProgress(UIViewAnimationCurveEaseIn, 0.5f), 0.5f);
  EXPECT_GT(easedProgress(UIViewAnimationCurveEaseOut, 0.5f), 0.5f);
}

TEST_F(UIViewAnimationTest, DidStopComesOnceAfterDelayAndDurationNeverInsideTheCommit) {
  const auto view = makeRef<UIView>(CGRectMake(0, 0, 10, 10));
  int context = 0;
  begin("plain", &context);  // default duration 0.2 s
  view->setAlpha(0.5f);
  UIView::commitAnimations();
  begin("unchanged");  // nothing changes: still told, later
  UIView::setAnimationDelay(0.5);
  UIView::setAnimationDuration(0.25);
  UIView::commitAnimations();
  // The commit has only scheduled timers, and the run loop has not run yet.
  EXPECT_TRUE(listener->stops.empty());
  scope.runFor(2);
  ASSERT_EQ(listener->stops.size(), 2u);
  EXPECT_EQ(listener->stops[0].animationID, "plain");
  EXPECT_TRUE(listener->stops[0].finished);
  EXPECT_EQ(listener->stops[0].context, &context);
  EXPECT_NEAR(listener->stops[0].at, 0.2, 1e-9);
  EXPECT_EQ(listener->stops[1].animationID, "unchanged");
  // Both blocks are committed at time 0, so this one stops at 0.5 + 0.25 = 0.75, after the first
  // at 0.2.
  EXPECT_NEAR(listener->stops[1].at, 0.75, 1e-9);
}

TEST_F(UIViewAnimationTest, ALaterAnimationTakingThePropertyEndsTheEarlierUnfinished) {
  const auto view = makeRef<UIView>(CGRectMake(0, 0, 10, 10));
  begin("first");
  UIView::setAnimationDuration(1.0);
  view->setAlpha(0);
  UIView::commitAnimations();
  // The first animation runs from 0 to 1.0 and the second from 0.5 to 1.5, so they overlap on
  // opacity for half a second.
  scope.runFor(0.5);
  begin("second");
  UIView::setAnimationDuration(1.0);
  view->setAlpha(1);
  UIView::commitAnimations();
  scope.runFor(2);
  ASSERT_EQ(listener->stops.size(), 2u);
  EXPECT_EQ(listener->stops[0].animationID, "first");
  EXPECT_FALSE(listener->stops[0].finished);
  // Being interrupted at 0.5 changes the flag, not the time: the first block's timer still fires
  // at its own end.
  EXPECT_NEAR(listener->stops[0].at, 1.0, 1e-9);
  EXPECT_TRUE(listener->stops[1].finished);
}

TEST_F(UIViewAnimationTest, AGoneDelegateIsNotTold) {
  const auto view = makeRef<UIView>(CGRectMake(0, 0, 10, 10));
  Weak<AnimationListener> gone;
  {
    auto shortLived = makeRef<AnimationListener>();
    gone = shortLived;
    // The fixture's begin would attach the long-lived listener, so the block is opened by hand.
    UIView::beginAnimationsContext("fade"_ns, nullptr);
    UIView::setAnimationDelegate(shortLived);
    UIView::setAnimationDidStopSelector(kDidStop);
    view->setAlpha(0);
    UIView::commitAnimations();
  }
  // The commit's timer is still pending here, so this also shows that it holds no strong reference
  // to the delegate.
  EXPECT_TRUE(gone.expired());
  scope.runFor(1);  // the stop comes and finds nobody
  EXPECT_EQ(view->alpha(), 0);
}

TEST_F(UIViewAnimationTest, BasicAnimationsShowOverTheModelValueAndReportTheirEnd) {
  const auto view = makeRef<UIView>(CGRectMake(0, 0, 10, 10));
  auto fade = CABasicAnimation::animationWithKeyPath("opacity"_ns);
  fade->setFromValue(NSNumber::numberWithFloat(0));
  fade->setToValue(NSNumber::numberWithFloat(1));
  fade->setDuration(0.5);
  fade->setDelegate(listener);
  view->layer()->addAnimationForKey(fade, "fade");
  EXPECT_EQ(view->layer()->animationForKey("fade"), fade);
  scope.runFor(0.25);
  EXPECT_NEAR(view->layer()->presentationOpacity(scope.time().elapsed()), 0.5f, 1e-4);
  // An explicit animation changes what is presented and leaves the model alone, so alpha keeps its
  // initial 1 while 0.5 is shown.
  EXPECT_EQ(view->alpha(), 1);
  scope.runFor(0.5);
  ASSERT_EQ(listener->stops.size(), 1u);
  EXPECT_TRUE(listener->stops[0].finished);
  EXPECT_NEAR(listener->stops[0].at, 0.5, 1e-9);
  // The end timer removes the animation from the layer before it tells the delegate.
  EXPECT_FALSE(view->layer()->animationForKey("fade"));
}

TEST_F(UIViewAnimationTest, AContentsAnimationCrossFadesFromTheEarlierImage) {
  const auto view = makeRef<UIView>(CGRectMake(0, 0, 10, 10));
  const auto context = CGContext::createBitmap(4, 4, CGColorModel::rgba);
  const Ref<CGImage> before = context->createImage(), after = context->createImage();
  view->layer()->setContents(before);
  auto change = CABasicAnimation::animationWithKeyPath("contents"_ns);
  change->setToValue(after);
  change->setDuration(1);
  // The model takes the new image before the animation is added, so that image is what remains
  // once the fade is removed.
  view->layer()->setContents(after);
  change->setFromValue(before);
  view->layer()->addAnimationForKey(change, "contents");
  scope.runFor(0.5);
  const auto fade = view->layer()->contentsFade(scope.time().elapsed());
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->from, before);
  EXPECT_NEAR(fade->fraction, 0.5f, 1e-4);
  scope.runFor(1);
  EXPECT_FALSE(view->layer()->contentsFade(scope.time().elapsed()));
}

}  // namespace
