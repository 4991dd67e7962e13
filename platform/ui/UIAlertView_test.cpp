/*
 * Tests alerts and action sheets together, since both are modal panels with the same press and
 * dismissal sequence. Answers is the delegate for both and writes each callback into one log, so a
 * comparison checks order as well as content. Touches are injected at real button positions, and
 * the scope's time is run forward to finish the opening and closing animations.
 */
#include "platform/ui/UIAlertView.h"

#include <gtest/gtest.h>

#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

using Log = std::vector<std::string>;

class Answers : public NSObject, public UIAlertViewDelegate, public UIActionSheetDelegate {
 public:
  void alertViewClickedButtonAtIndex(UIAlertView* alert, NSInteger buttonIndex) override {
    log.push_back(alert->title() + " clicked " + std::to_string(buttonIndex));
    // Recorded during the callback, because by the time the tap returns the alert is no longer
    // listed.
    visibleWhileTold = alert->isVisible();
    // Lets a test act from inside the callback, for example by pressing again.
    if (onClick) onClick();
  }
  void alertViewDidDismissWithButtonIndex(UIAlertView* alert, NSInteger buttonIndex) override {
    log.push_back(alert->title() + " dismissed " + std::to_string(buttonIndex));
  }
  void actionSheetClickedButtonAtIndex(UIActionSheet*, NSInteger buttonIndex) override {
    log.push_back("sheet clicked " + std::to_string(buttonIndex));
  }
  void actionSheetDidDismissWithButtonIndex(UIActionSheet*, NSInteger buttonIndex) override {
    log.push_back("sheet dismissed " + std::to_string(buttonIndex));
  }
  Log log;
  bool visibleWhileTold = false;
  std::function<void()> onClick;
};

// The middle of the panel's button for the index, in screen points.
CGPoint buttonCentre(const UIModalPanel& panel, NSInteger buttonIndex) {
  for (const Ref<UIView>& view : panel.subviews()) {
    // Buttons are found by their tag, which holds the button index. The panel must have been shown
    // first, since the frames are set by its layout.
    if (dynamic_cast<UIButton*>(view.get()) && view->tag() == buttonIndex) {
      const CGRect frame = view->frame();
      return panel.convertPointToView(CGPointMake(frame.midX(), frame.midY()), nullptr);
    }
  }
  // Fails the test but still returns a point, as ADD_FAILURE does not leave the function.
  ADD_FAILURE() << "no button " << buttonIndex;
  return {};
}

class UIAlertViewTest : public ::testing::Test {
 protected:
  Ref<UIAlertView> alert(const std::string& title, std::vector<std::string> others = {"More"}) {
    return makeRef<UIAlertView>(title, "message", answers, "OK", std::move(others));
  }
  // Declared before the delegate, so the scope is set up first and torn down last.
  UITestScope scope;
  Ref<Answers> answers = makeRef<Answers>();
};

TEST_F(UIAlertViewTest, CancelButtonComesFirst) {
  const auto menu = makeRef<UIAlertView>("Game Paused", "", nullptr, "End Game",
                                         std::vector<std::string>{"Volume", "Resume"});
  EXPECT_EQ(menu->numberOfButtons(), 3);
  EXPECT_EQ(menu->cancelButtonIndex(), 0);
  EXPECT_EQ(menu->firstOtherButtonIndex(), 1);
  EXPECT_EQ(menu->buttonTitleAtIndex(0), "End Game");
  EXPECT_EQ(menu->buttonTitleAtIndex(2), "Resume");
  // An index past the end gives an empty title instead of failing.
  EXPECT_EQ(menu->buttonTitleAtIndex(3), "");
  const auto plain = makeRef<UIAlertView>("t", "m", nullptr, std::nullopt, std::vector<std::string>{"OK"});
  EXPECT_EQ(plain->cancelButtonIndex(), -1);
  EXPECT_EQ(plain->firstOtherButtonIndex(), 0);
  // Adding a button returns its index, here the second.
  EXPECT_EQ(plain->addButtonWithTitle("Later"), 1);
}

TEST_F(UIAlertViewTest, ATouchClicksAtOnceAndDismissesAfterTheFade) {
  for (const NSInteger index : {0, 1, 2}) {
    // The delegate is shared by the three rounds, so each one starts with an empty log.
    answers->log.clear();
    const auto shown = alert("a", {"More", "Less"});
    shown->show();
    // Lets the opening finish before the button is touched.
    scope.runFor(UIModalPanel::kOpenDuration);
    UIInjection::tap(1, buttonCentre(*shown, index));
    const std::string pressed = std::to_string(index);
    EXPECT_EQ(answers->log, (Log{"a clicked " + pressed})) << index;
    // The alert still counts as visible while the delegate hears of the click, but has left the
    // list once the tap returns.
    EXPECT_TRUE(answers->visibleWhileTold);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    // Half the closing time is too short for the dismissal, so the log still holds just the click.
    scope.runFor(UIModalPanel::kCloseDuration / 2);
    EXPECT_EQ(answers->log.size(), 1u) << "still fading";
    UIInjection::tap(1, buttonCentre(*shown, index));  // a fading alert's buttons do nothing
    scope.runFor(UIModalPanel::kCloseDuration);
    EXPECT_EQ(answers->log, (Log{"a clicked " + pressed, "a dismissed " + pressed})) << index;
  }
}

TEST_F(UIAlertViewTest, OnlyTheFrontAlertTakesTouches) {
  const auto first = alert("first", {"More", "Less"});  // three buttons, one above the other
  first->show();
  // This one has a single OK button, while the first stacks three, so its panel is shorter.
  const auto second = alert("second", {});  // shorter: the first's last button lies outside it
  second->show();
  ASSERT_EQ(UIAlertView::visibleAlerts().size(), 2u);
  EXPECT_EQ(UIAlertView::visibleAlerts().back(), second);
  const CGPoint covered = buttonCentre(*first, 2);
  // Guards the setup: if the point lay inside the second alert, the next tap would prove nothing
  // about the area around it.
  ASSERT_FALSE(CGRectContainsPoint(second->frame(), covered));
  UIInjection::tap(1, covered);  // on the second alert's dimmed window
  EXPECT_TRUE(answers->log.empty());
  UIInjection::tap(1, buttonCentre(*second, 0));
  scope.runFor(1);
  // The same point reaches the first alert once the second has gone, which shows that the earlier
  // tap was blocked and had not simply missed.
  UIInjection::tap(1, covered);
  EXPECT_EQ(answers->log, (Log{"second clicked 0", "second dismissed 0", "first clicked 2"}));
}

TEST_F(UIAlertViewTest, PressesByIndexAndDismissalsTellWhatHappened) {
  const auto shown = alert("a");
  shown->show();
  shown->pressButtonAtIndex(5);  // no such button
  EXPECT_TRUE(shown->isVisible());
  // The nested press on button 0 must leave no trace: the log below has one click and one
  // dismissal, both for button 1.
  answers->onClick = [&] { shown->pressButtonAtIndex(0); };  // a second press while told
  shown->pressButtonAtIndex(1);
  // The lambda refers to a local of this test, while the delegate outlives the test body.
  answers->onClick = nullptr;
  scope.runFor(1);
  shown->pressButtonAtIndex(0);  // gone already
  const auto other = alert("b");
  other->show();
  // Without animation the dismissal is reported before the call returns, so no time is run before
  // the log is compared. No click is logged, since nothing was pressed.
  other->dismissWithClickedButtonIndexAnimated(0, false);  // not a press
  EXPECT_EQ(answers->log, (Log{"a clicked 1", "a dismissed 1", "b dismissed 0"}));
}

TEST_F(UIAlertViewTest, AGoneDelegateIsToldNothing) {
  const auto shown = alert("a");
  const auto sheet = makeRef<UIActionSheet>(std::nullopt, answers, "Cancel", std::nullopt, std::vector<std::string>{});
  shown->show();
  sheet->showInView(nullptr);
  Weak<Answers> weak(answers.get());
  answers = nullptr;
  // Shows that neither the alert nor the sheet owns its delegate, though both are still on screen.
  EXPECT_TRUE(weak.expired());
  // Both panels must still close normally when there is nobody left to tell.
  sheet->pressButtonAtIndex(0);
  shown->pressButtonAtIndex(0);
  scope.runFor(1);
  EXPECT_FALSE(shown->isVisible());
  EXPECT_FALSE(sheet->isVisible());
}

TEST_F(UIAlertViewTest, SheetButtonsRunDestructiveOthersCancelAndSlideAway) {
  // Each row gives the titles and the three indexes expected from them. In the first, destructive
  // is 0, the others are 1 and 2, and cancel is 3; a kind that is absent gives -1.
  const struct {
    std::optional<std::string> cancel, destructive;
    std::vector<std::string> others;
    NSInteger cancelIndex, destructiveIndex, firstOther;
  } cases[] = {
      {"Cancel", "Delete", {"Take Photo", "Choose Existing Photo"}, 3, 0, 1},
      {"Cancel", std::nullopt, {"Take Photo", "Choose Existing Photo"}, 2, -1, 0},
      {std::nullopt, "Delete", {}, -1, 0, -1},
  };
  for (const auto& c : cases) {
    const auto sheet = makeRef<UIActionSheet>(std::nullopt, nullptr, c.cancel, c.destructive, c.others);
    EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
    EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), c.firstOther);
    // Looks the title up through the computed index, so the index and the real button order are
    // checked against each other.
    if (c.cancel) {
      EXPECT_EQ(sheet->buttonTitleAtIndex(c.cancelIndex), *c.cancel);
    }
  }
  const auto sheet = makeRef<UIActionSheet>("Photo", answers, "Cancel", "Delete",
                                            std::vector<std::string>{"Take Photo", "Choose Existing Photo"});
  sheet->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
  sheet->showInView(nullptr);
  EXPECT_EQ(UIActionSheet::visibleActionSheets().size(), 1u);
  // A shown sheet must not turn up in the list of alerts.
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  scope.runFor(UIModalPanel::kOpenDuration);
  // The bottom edge can be compared exactly, because the sheet's resting place is derived from the
  // screen's lower edge.
  EXPECT_EQ(sheet->frame().maxY(), 480);  // slid up to the bottom edge
  // Index 2 is the second of the other buttons, because the destructive one takes 0.
  UIInjection::tap(1, buttonCentre(*sheet, 2));
  EXPECT_EQ(answers->log, (Log{"sheet clicked 2"}));
  scope.runFor(1);
  EXPECT_EQ(answers->log, (Log{"sheet clicked 2", "sheet dismissed 2"}));
}

}  // namespace
