/*
 * Drives injected fingers through real windows and views and checks who hears of them, in what
 * order and with which locations. Recorder views, windows and controllers append a line to the
 * fixture's shared log for each touch call and keep a snapshot of the last touch, so a test
 * compares the log as a whole and then looks at the snapshot. Windows must be made visible before
 * the first finger comes down, and later ones lie in front of earlier ones. Several tests reuse a
 * finger number once that finger has lifted.
 */
#include "platform/ui/UITouchRouter.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

using Log = std::vector<std::string>;

// Records what reaches it; with `takes` it keeps the touches, else they climb on.
template <class Base>
class Recorder : public Base {
 public:
  // The remaining arguments go to the base class as they are, so one template wraps views, windows
  // and controllers. The log is only pointed to and must outlive the recorder.
  template <class... A>
  Recorder(Log* log, std::string name, bool takes, A... arguments) : Base(arguments...), log_(log), name_(std::move(name)), takes_(takes) {}
  // A recorder that does not take the touch still logs it before the base class passes it on, so
  // the log shows the whole climb.
  void touchesBeganWithEvent(NSSet* touches, UIEvent* event) override {
    if (!note("began", touches)) Base::touchesBeganWithEvent(touches, event);
  }
  void touchesMovedWithEvent(NSSet* touches, UIEvent* event) override {
    if (!note("moved", touches)) Base::touchesMovedWithEvent(touches, event);
  }
  void touchesEndedWithEvent(NSSet* touches, UIEvent* event) override {
    if (!note("ended", touches)) Base::touchesEndedWithEvent(touches, event);
  }
  void touchesCancelledWithEvent(NSSet* touches, UIEvent* event) override {
    if (!note("cancelled", touches)) Base::touchesCancelledWithEvent(touches, event);
  }
  // The last touch as it was then (holding the touch itself would keep this view alive).
  struct Seen {
    // The phase is copied because the touch object moves on to later phases while the snapshot
    // must not.
    UITouchPhase phase;
    NSUInteger taps;
    // The first two are in the coordinates of the view the touch belongs to, the third in those of
    // the window.
    CGPoint location, previous, inWindow;
  };
  // Empty until a first touch arrives, hence the assertions before it is read.
  std::optional<Seen> lastTouch;

 private:
  // Logs one line per call, however many touches the set holds, and looks at just one of them.
  // Locations are taken in the touch's own view, not in this recorder, so a parent reached by
  // climbing records the child's coordinates.
  bool note(const char* what, NSSet* touches) {
    const auto* touch = dynamic_cast<UITouch*>(touches->anyObject().get());
    const UIView* view = touch->view().get();
    lastTouch = Seen{touch->phase(), touch->tapCount(), touch->locationInView(view), touch->previousLocationInView(view),
                     touch->locationInView(nullptr)};
    log_->push_back(name_ + " " + what);
    return takes_;
  }
  Log* log_;
  std::string name_;
  bool takes_;
};

class UITouchRouterTest : public ::testing::Test {
 protected:
  UITestScope scope;
  Log log;
};

TEST_F(UITouchRouterTest, ATouchStaysWithItsFirstViewWithLocationsInIt) {
  const auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  const auto view = makeRef<Recorder<UIView>>(&log, "view", true, CGRectMake(100, 100, 50, 50));
  window->addSubview(view);
  window->makeKeyAndVisible();
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(110, 120));
  UIInjection::touch(1, UITouchPhaseMoved, CGPointMake(300, 400));  // far outside: still its touch
  ASSERT_TRUE(view->lastTouch);
  // The view's origin is (100, 100), so the window point (300, 400) is (200, 300) in it, and the
  // first point (110, 120) is (10, 20).
  EXPECT_EQ(view->lastTouch->location, CGPointMake(200, 300));
  EXPECT_EQ(view->lastTouch->previous, CGPointMake(10, 20));
  EXPECT_EQ(view->lastTouch->inWindow, CGPointMake(300, 400));
  UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(300, 400));
  EXPECT_EQ(log, (Log{"view began", "view moved", "view ended"}));
  EXPECT_EQ(touchRouterLiveTouchCount(), 0u);
}

TEST_F(UITouchRouterTest, UnhandledTouchesClimbThroughControllerSuperviewWindowAndApplication) {
  const auto window = makeRef<Recorder<UIWindow>>(&log, "window", false, CGRectMake(0, 0, 320, 480));
  const auto parent = makeRef<Recorder<UIView>>(&log, "parent", false, CGRectMake(0, 0, 320, 480));
  const auto controller = makeRef<Recorder<UIViewController>>(&log, "controller", false);
  const auto child = makeRef<Recorder<UIView>>(&log, "child", false, CGRectMake(0, 0, 100, 100));
  // This puts the controller between child and parent in the responder chain, since a view names
  // its controller before its superview.
  controller->setView(child);
  parent->addSubview(child);
  window->addSubview(parent);
  window->makeKeyAndVisible();
  UIInjection::touch(7, UITouchPhaseBegan, CGPointMake(10, 10));
  EXPECT_EQ(log, (Log{"child began", "controller began", "parent began", "window began"}));
}

TEST_F(UITouchRouterTest, AViewWithoutMultipleTouchTakesOneFingerAtATime) {
  const auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  const auto single = makeRef<Recorder<UIView>>(&log, "single", true, CGRectMake(0, 0, 100, 100));
  const auto multi = makeRef<Recorder<UIView>>(&log, "multi", true, CGRectMake(100, 0, 100, 100));
  // Off by default, so the other view needs no setting.
  multi->setMultipleTouchEnabled(true);
  window->addSubview(single);
  window->addSubview(multi);
  window->makeKeyAndVisible();
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(10, 10));
  UIInjection::touch(2, UITouchPhaseBegan, CGPointMake(20, 20));  // goes nowhere
  UIInjection::touch(2, UITouchPhaseEnded, CGPointMake(20, 20));
  UIInjection::touch(3, UITouchPhaseBegan, CGPointMake(110, 10));
  UIInjection::touch(4, UITouchPhaseBegan, CGPointMake(120, 10));
  // The refused finger leaves no trace, neither when it comes down nor when it lifts. Fingers 3
  // and 4 come down in separate calls, so the second view logs twice.
  EXPECT_EQ(log, (Log{"single began", "multi began", "multi began"}));
}

TEST_F(UITouchRouterTest, WindowsAndAlertsInFrontBlockTouches) {
  const auto back = makeRef<Recorder<UIWindow>>(&log, "back", true, CGRectMake(0, 0, 320, 480));
  // Covers only the top 100 points, so a tap at y = 50 meets it and one at y = 200 reaches the
  // window behind.
  const auto front = makeRef<Recorder<UIWindow>>(&log, "front", true, CGRectMake(0, 0, 320, 100));
  back->makeKeyAndVisible();
  front->makeKeyAndVisible();
  UIInjection::tap(1, CGPointMake(10, 50));
  UIInjection::tap(1, CGPointMake(10, 200));  // below the front window
  front->setUserInteractionEnabled(false);
  UIInjection::tap(1, CGPointMake(10, 50));  // blocked, not passed below
  EXPECT_EQ(log, (Log{"front began", "front ended", "back began", "back ended"}));
  log.clear();
  const auto alert = makeRef<UIAlertView>("t", "m", nullptr, "OK", std::vector<std::string>{});
  alert->show();
  // The same point reached the back window before the alert was shown, so an empty log now is the
  // alert's doing.
  UIInjection::tap(1, CGPointMake(10, 200));
  EXPECT_TRUE(log.empty());
}

TEST_F(UITouchRouterTest, AViewLeavingTheWindowMidTouchIsCancelled) {
  const auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  const auto container = makeRef<UIView>(CGRectMake(0, 0, 320, 480));
  const auto view = makeRef<Recorder<UIView>>(&log, "view", true, CGRectMake(0, 0, 100, 100));
  container->addSubview(view);
  window->addSubview(container);
  window->makeKeyAndVisible();
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(10, 10));
  // The container is removed, not the touched view itself, so the cancel has to find touches
  // further down the subtree.
  container->removeFromSuperview();  // the view goes with its superview
  UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(10, 10));
  // The late lift adds nothing, because the cancel already ended the touch.
  EXPECT_EQ(log, (Log{"view began", "view cancelled"}));
  ASSERT_TRUE(view->lastTouch);
  EXPECT_EQ(view->lastTouch->phase, UITouchPhaseCancelled);
}

TEST_F(UITouchRouterTest, TapCountGrowsWithinTheIntervalAndDistanceOfTheLastLift) {
  const auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  const auto view = makeRef<Recorder<UIView>>(&log, "view", true, CGRectMake(0, 0, 320, 480));
  window->addSubview(view);
  window->makeKeyAndVisible();
  // Each wait and distance counts from the step before. The third tap is compared with (105, 105),
  // not with the first tap; the fourth waits 0.4, over the 0.35 limit; the fifth is soon enough
  // but 20 points away, over the limit of 10. Both start again at 1.
  const struct {
    NSTimeInterval wait;
    CGPoint point;
    NSUInteger taps;
  } steps[] = {
      {0, {100, 100}, 1}, {0.2, {105, 105}, 2}, {0.3, {100, 100}, 3}, {0.4, {100, 100}, 1}, {0.1, {120, 100}, 1},
  };
  for (const auto& step : steps) {
    scope.runFor(step.wait);
    UIInjection::tap(1, step.point);
    EXPECT_EQ(view->lastTouch->taps, step.taps) << step.wait;
  }
}

TEST_F(UITouchRouterTest, AnEndedTouchNoLongerKeepsItsViewAlive) {
  const struct {
    const char* name;
    void (*end)(UIView& view);
  } endings[] = {
      {"lifted", [](UIView&) { UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(10, 10)); }},
      {"focus lost", [](UIView&) { UIInjection::focus(false); }},
      {"view left the window", [](UIView& view) { view.removeFromSuperview(); }},
  };
  const auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  for (const auto& ending : endings) {
    // Undoes the focus loss of the case before, so each round starts with a focused window.
    UIInjection::focus(true);
    auto view = makeRef<Recorder<UIView>>(&log, "view", true, CGRectMake(0, 0, 100, 100));
    const Weak<UIView> watched(view.get());
    window->addSubview(view);
    UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(10, 10));
    ending.end(*view);
    // Does nothing in the last case, where the view has already left; in the others it drops the
    // window's reference.
    view->removeFromSuperview();
    // The test's own reference goes last. If the view still lives after this, something else, such
    // as the ended touch, is holding it.
    view = nullptr;
    EXPECT_FALSE(watched.lock()) << ending.name;
  }
}

}  // namespace
