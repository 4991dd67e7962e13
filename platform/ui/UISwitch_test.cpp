/*
 * Exercises value controls by injecting touches at window points and reading their state and
 * action counts, and a spinner by running time forward and reading render counters. Each test
 * builds its control inside the fixture's key window. The switch and segment tests send value
 * changes to one shared Refuser, whose running count shows when an action fired and when it did
 * not.
 */
#include "platform/ui/UISwitch.h"

#include <gtest/gtest.h>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UICompositor.h"
#include "platform/gl/GLHeadlessContext.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// Sets a switch back from its value-changed action, as a screen that refuses the change does.
class Refuser : public NSObject {
  BOPBOP_CLASS(Refuser, NSObject)

 public:
  int changes = 0;
  bool refuse = false;
};

}  // namespace

// The cast yields null for a sender that is not a switch, so the segmented control test can use
// the same action purely as a counter.
BOPBOP_REGISTER(Refuser) {
  cls.method("changed:", [](Refuser* self, id sender) {
    // Counted before setting back, so a refused change still counts as one.
    ++self->changes;
    if (auto* control = dynamic_cast<UISwitch*>(sender.get()); control && self->refuse) control->setOn(false);
  });
}

namespace {

class ValueControlsTest : public ::testing::Test {
 protected:
  // The window is made key and visible before each test body, since the taps are given as points
  // in it.
  void SetUp() override { window->makeKeyAndVisible(); }
  // Declared first, so it is set up before the window and the refuser and outlives them both.
  UITestScope scope;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  Ref<Refuser> refuser = makeRef<Refuser>();
};

TEST_F(ValueControlsTest, ASwitchFlipsOnUpInsideAndAnActionMaySetItBack) {
  const auto toggle = makeRef<UISwitch>(CGRectMake(100, 100, 10, 10));
  // The 10 × 10 frame asked for must give way to the fixed size; the tap at x = 120 lies outside
  // the first but inside the second, which spans 100 to 194.
  EXPECT_EQ(toggle->frame().size, UISwitch::kSize);
  window->addSubview(toggle);
  toggle->addTargetActionForControlEvents(refuser, Selector("changed:"), UIControlEventValueChanged);
  UIInjection::tap(1, CGPointMake(120, 110));
  EXPECT_TRUE(toggle->isOn());
  refuser->refuse = true;
  UIInjection::tap(1, CGPointMake(120, 110));  // off, and the action agrees
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(120, 110));
  UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(120, 400));  // up outside: no flip
  // Two changes so far: on, then off. The release outside added none.
  EXPECT_EQ(refuser->changes, 2);
  UIInjection::tap(1, CGPointMake(120, 110));
  EXPECT_EQ(refuser->changes, 3);
  // The tap turned the switch on and the action turned it off within the same send, giving the
  // third count but no lasting change.
  EXPECT_FALSE(toggle->isOn());  // set back by the action, and it stays so
  // A second of run time would reveal a late update that put the refused value back.
  scope.runFor(1);
  EXPECT_FALSE(toggle->isOn());
}

TEST_F(ValueControlsTest, ASegmentIsChosenOnTouchDownWithItsWidths) {
  const auto choice = makeRef<UISegmentedControl>(std::vector<Ref<NSString>>{makeRef<NSString>("Friends"), makeRef<NSString>("All")});
  choice->setSegmentedControlStyle(UISegmentedControlStyleBar);
  choice->setWidthForSegmentAtIndex(67, 0);
  choice->setWidthForSegmentAtIndex(67, 1);
  choice->sizeToFit();
  // Two widths of 67 make 134.
  EXPECT_EQ(choice->frame().size, CGSizeMake(134, 30));
  choice->setFrame(CGRectMake(50, 50, 134, 30));
  // Starting on the second segment makes the touch at x = 60, in the first one (50 to 117), a real
  // change.
  choice->setSelectedSegmentIndex(1);
  window->addSubview(choice);
  choice->addTargetActionForControlEvents(refuser, Selector("changed:"), UIControlEventValueChanged);
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(60, 60));
  EXPECT_EQ(choice->selectedSegmentIndex(), 0);
  EXPECT_EQ(refuser->changes, 1);
  UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(60, 60));
  UIInjection::tap(1, CGPointMake(60, 60));  // the same segment again: no change
  EXPECT_EQ(refuser->changes, 1);
  choice->setEnabledForSegmentAtIndex(false, 1);
  // x = 170 lies in the second segment (117 to 184), which is disabled, so the choice stays at 0.
  UIInjection::tap(1, CGPointMake(170, 60));
  EXPECT_EQ(choice->selectedSegmentIndex(), 0);
  choice->setMomentary(true);
  choice->setEnabledForSegmentAtIndex(true, 1);
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(170, 60));
  EXPECT_EQ(choice->selectedSegmentIndex(), 1);
  UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(170, 60));
  // A momentary control drops its choice on release, and the count of 2 shows that dropping it
  // sends no further action.
  EXPECT_EQ(choice->selectedSegmentIndex(), UISegmentedControlNoSegment);
  EXPECT_EQ(refuser->changes, 2);
}

TEST_F(ValueControlsTest, TheSpinnerTurnsItsLayerWithoutDrawingOrUploading) {
  const Ref<UICompositor> compositor = UICompositor::create(GLHeadlessContext::create());
  ASSERT_TRUE(compositor);
  compositor->install();
  const struct {
    UIActivityIndicatorViewStyle style;
    CGFloat side;
  } styles[] = {{UIActivityIndicatorViewStyleWhiteLarge, 37}, {UIActivityIndicatorViewStyleWhite, 20},
                {UIActivityIndicatorViewStyleGray, 20}};
  for (const auto& s : styles) {
    const auto spinner = makeRef<UIActivityIndicatorView>(s.style);
    EXPECT_EQ(spinner->frame().width(), s.side);
    EXPECT_TRUE(spinner->isHidden());  // hidden while stopped
    window->addSubview(spinner);
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    // Lets the first frames with the new spinner pass, so that their drawing and uploads are not
    // counted below.
    scope.runFor(0.1);
    UIRenderCounters::shared().reset();
    const int32_t before = spinner->step();
    scope.runFor(0.5);
    // Half a second is six steps. Adding 12 keeps the difference positive across the wrap: from 9
    // to 3 gives -6 + 12 = 6.
    EXPECT_EQ((spinner->step() - before + 12) % 12, 6);  // a step every 1/12 s
    EXPECT_EQ(UIRenderCounters::shared().draws, 0u);
    EXPECT_EQ(UIRenderCounters::shared().uploads, 0u);
    // Passes must still rise, or zero draws could merely mean that nothing was rendered.
    EXPECT_GE(UIRenderCounters::shared().passes, 6u);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    spinner->removeFromSuperview();
  }
  // Uninstalled while its context is still current; the context is cleared last so that the next
  // test starts without one.
  compositor->uninstall();
  GLContext::setCurrentContext(nullptr);
}

}  // namespace
