/*
 * Drives a UIControl with injected touches and direct calls, then compares what its target logged
 * with the expected lines. The fixture puts the control in a visible key window and ties one
 * action to each of eight touch events, and BOPBOP_REGISTER makes those actions reachable by
 * selector. An action ends in note, which writes a line and then calls the after hook, so a test
 * can cancel tracking or remove the control while its actions are still being sent.
 */
#include "platform/ui/UIControl.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

using Log = std::vector<std::string>;

// A target whose actions take none, one or two arguments, as controls' targets do.
class ControlTarget : public NSObject {
  BOPBOP_CLASS(ControlTarget, NSObject)

 public:
  // Builds the line from what the action received, so "up inside" with both arguments becomes "up
  // inside from control with event". The sender is judged by identity and the event by its dynamic
  // type.
  void note(const std::string& what, NSObject* sender = nullptr, NSObject* event = nullptr) {
    std::string line = what;
    if (sender) line += sender == control ? " from control" : " from other";
    if (event) line += dynamic_cast<UIEvent*>(event) ? " with event" : " with other";
    log.push_back(line);
    // Runs after the line is stored, so lines logged by actions the hook sets off follow it: "drag
    // inside" comes before the "cancel" it causes.
    if (after) after(what);
  }
  Log log;
  // Used for pointer comparison alone, so it neither keeps the control alive nor needs it to be.
  const NSObject* control = nullptr;
  std::function<void(const std::string&)> after;
};

}  // namespace

BOPBOP_REGISTER(ControlTarget) {
  cls.method("down", [](ControlTarget* self) { self->note("down"); });
  cls.method("dragInside:", [](ControlTarget* self, id sender) { self->note("drag inside", sender.get()); });
  // Drops its sender, so the log holds the bare name; among the touch actions just "drag inside"
  // and "up inside" carry a suffix.
  cls.method("dragOutside:", [](ControlTarget* self, id) { self->note("drag outside"); });
  cls.method("dragEnter:", [](ControlTarget* self, id) { self->note("enter"); });
  cls.method("dragExit:", [](ControlTarget* self, id) { self->note("exit"); });
  cls.method("upInside:forEvent:", [](ControlTarget* self, id sender, id event) {
    self->note("up inside", sender.get(), event.get());
  });
  cls.method("upOutside:", [](ControlTarget* self, id) { self->note("up outside"); });
  cls.method("cancel:", [](ControlTarget* self, id) { self->note("cancel"); });
  cls.method("changed:", [](ControlTarget* self, id) { self->note("changed"); });
  cls.method("second", [](ControlTarget* self) { self->note("second"); });
}

namespace {

class UIControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(control);
    // Without this the sender would be logged as "from other".
    target->control = control.get();
    const std::pair<const char*, uint32_t> actions[] = {
        {"down", UIControlEventTouchDown},          {"dragInside:", UIControlEventTouchDragInside},
        {"dragOutside:", UIControlEventTouchDragOutside}, {"dragEnter:", UIControlEventTouchDragEnter},
        {"dragExit:", UIControlEventTouchDragExit}, {"upInside:forEvent:", UIControlEventTouchUpInside},
        {"upOutside:", UIControlEventTouchUpOutside}, {"cancel:", UIControlEventTouchCancel},
    };
    // UIControlEventValueChanged gets no action here; tests that send it add their own.
    for (const auto& [action, event] : actions) control->addTargetActionForControlEvents(target, Selector(action), event);
  }

  // Declared first, so it is set up before the window, control and target exist and torn down
  // after they are released.
  UITestScope scope;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  Ref<UIControl> control = makeRef<UIControl>(CGRectMake(100, 100, 100, 40));
  Ref<ControlTarget> target = makeRef<ControlTarget>();
};

// Control at y 100…140: its tracking area reaches y 210; y 300 is outside it.
constexpr CGPoint kInside{150, 120};
// 50 points below the bottom edge at 140: out of the bounds, yet inside for tracking because the
// margin is 70.
constexpr CGPoint kWithinMargin{150, 190};
constexpr CGPoint kFarOut{150, 300};

TEST_F(UIControlTest, InjectedTouchesSendTheEventsOfTheirPath) {
  struct Step {
    UITouchPhase phase;
    CGPoint point;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    bool enabled;
    bool loseFocus;
    // Order matters: crossing the border logs "exit" before "drag outside", and "enter" before
    // "drag inside".
    Log expected;
  } cases[] = {
      {"down and up inside", {{UITouchPhaseBegan, kInside}, {UITouchPhaseEnded, kInside}}, true, false,
       {"down", "up inside from control with event"}},
      {"out past the margin and back",
       {{UITouchPhaseBegan, kInside}, {UITouchPhaseMoved, kWithinMargin}, {UITouchPhaseMoved, kFarOut},
        {UITouchPhaseMoved, kWithinMargin}, {UITouchPhaseEnded, kWithinMargin}},
       true, false,
       {"down", "drag inside from control", "exit", "drag outside", "enter", "drag inside from control",
        "up inside from control with event"}},
      {"up outside", {{UITouchPhaseBegan, kInside}, {UITouchPhaseMoved, kFarOut}, {UITouchPhaseEnded, kFarOut}}, true,
       false, {"down", "exit", "drag outside", "up outside"}},
      {"focus loss", {{UITouchPhaseBegan, kInside}}, true, true, {"down", "cancel"}},
      {"disabled", {{UITouchPhaseBegan, kInside}, {UITouchPhaseEnded, kInside}}, false, false, {}},
  };
  for (const auto& c : cases) {
    // The cases share one control and target, so each starts from an empty log and sets the
    // enabled flag afresh.
    target->log.clear();
    control->setEnabled(c.enabled);
    for (const Step& step : c.steps) UIInjection::touch(1, step.phase, step.point);
    // The touch is still down here, so losing focus has to cancel it. Focus is given back after
    // each case, or the next one would start without it.
    if (c.loseFocus) UIInjection::focus(false);
    UIInjection::focus(true);
    EXPECT_EQ(target->log, c.expected) << c.name;
    EXPECT_FALSE(control->isHighlighted()) << c.name;
    EXPECT_FALSE(control->isTracking()) << c.name;
  }
}

TEST_F(UIControlTest, HighlightFollowsTheTrackingArea) {
  UIInjection::touch(1, UITouchPhaseBegan, kInside);
  EXPECT_TRUE(control->isHighlighted());
  EXPECT_TRUE(control->isTracking());
  // The touch stays down: leaving the area only drops the highlight, and coming back restores it.
  UIInjection::touch(1, UITouchPhaseMoved, kFarOut);
  EXPECT_FALSE(control->isHighlighted());
  EXPECT_FALSE(control->isTouchInside());
  UIInjection::touch(1, UITouchPhaseMoved, kWithinMargin);
  EXPECT_TRUE(control->isHighlighted());
  UIInjection::touch(1, UITouchPhaseEnded, kWithinMargin);
  EXPECT_FALSE(control->isHighlighted());
}

TEST_F(UIControlTest, CancellingFromADragActionEndsTheTouchForTheControl) {
  target->after = [this](const std::string& what) {
    // Cancels in the middle of sending. The hook runs again for the resulting "cancel" line, which
    // doesn't match, so it doesn't recurse.
    if (what == "drag inside") control->cancelTrackingWithEvent(nullptr);
  };
  UIInjection::touch(1, UITouchPhaseBegan, kInside);
  UIInjection::touch(1, UITouchPhaseMoved, kWithinMargin);
  // Were the touch still tracked, this move and the end would add "exit", "drag outside" and "up
  // outside".
  UIInjection::touch(1, UITouchPhaseMoved, kFarOut);
  UIInjection::touch(1, UITouchPhaseEnded, kFarOut);
  EXPECT_EQ(target->log, (Log{"down", "drag inside from control", "cancel"}));
  EXPECT_FALSE(control->isTracking());
}

TEST_F(UIControlTest, ActionsRunInTheOrderAddedEvenWhenOneRemovesTheControl) {
  const auto other = makeRef<ControlTarget>();
  // Clears the fixture's actions, so the mask is zero and the logs hold nothing but the three
  // actions added next.
  control->removeTargetActionForControlEvents(nullptr, Selector(), UIControlEventAllEvents);
  EXPECT_EQ(control->allControlEvents(), 0u);
  control->addTargetActionForControlEvents(target, Selector("changed:"), UIControlEventValueChanged);
  control->addTargetActionForControlEvents(other, Selector("second"), UIControlEventValueChanged);
  control->addTargetActionForControlEvents(target, Selector("second"), UIControlEventValueChanged);
  // A strong reference here would keep the control alive and defeat the expiry check at the end.
  Weak<UIControl> weak(control.get());
  target->after = [&](const std::string& what) {
    if (what == "changed") weak.lock()->removeFromSuperview();
  };
  UIControl* sender = control.get();
  control = nullptr;  // the window holds it alone now
  sender->sendActionsForControlEvents(UIControlEventValueChanged);
  // The control left its window during "changed", yet the two later actions still ran.
  EXPECT_EQ(target->log, (Log{"changed", "second"}));
  EXPECT_EQ(other->log, (Log{"second"}));
  EXPECT_TRUE(weak.expired());
}

TEST_F(UIControlTest, TargetsAreNotKeptAndActionsCanBeRemoved) {
  auto passing = makeRef<ControlTarget>();
  control->addTargetActionForControlEvents(passing, Selector("changed:"), UIControlEventValueChanged);
  // Two, since a target counts once however many actions it has: the fixture's has eight entries.
  EXPECT_EQ(control->allTargets().size(), 2u);
  passing = nullptr;
  control->sendActionsForControlEvents(UIControlEventValueChanged);  // the gone target is skipped
  EXPECT_EQ(control->allTargets().size(), 1u);
  control->removeTargetActionForControlEvents(target.get(), Selector("down"), UIControlEventTouchDown);
  EXPECT_TRUE(control->actionsForTargetForControlEvent(target.get(), UIControlEventTouchDown).empty());
  // The tap would have logged "down" first, had that action not been removed.
  UIInjection::tap(1, kInside);
  EXPECT_EQ(target->log, (Log{"up inside from control with event"}));
}

}  // namespace
