#include "platform/ui/UIAlertView.h"

#include <gtest/gtest.h>

namespace {

class Answers : public NSObject, public UIAlertViewDelegate {
 public:
  void alertViewClickedButtonAtIndex(UIAlertView* alert, NSInteger buttonIndex) override {
    pressed.push_back({alert->tag(), buttonIndex});
    visibleWhileTold = alert->isVisible();
  }
  std::vector<std::pair<int32_t, NSInteger>> pressed;
  bool visibleWhileTold = false;
};

class UIAlertViewTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
  }
};

TEST_F(UIAlertViewTest, CancelButtonComesFirst) {
  const auto alert = makeRef<UIAlertView>("Game Paused", "", nullptr, "End Game",
                                          std::vector<std::string>{"Volume", "Resume"});
  EXPECT_EQ(alert->numberOfButtons(), 3);
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "End Game");
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "Resume");
  EXPECT_EQ(alert->buttonTitleAtIndex(3), "");
  const auto plain = makeRef<UIAlertView>("t", "m", nullptr, std::nullopt, std::vector<std::string>{"OK"});
  EXPECT_EQ(plain->cancelButtonIndex(), -1);
  EXPECT_EQ(plain->addButtonWithTitle("Later"), 1);
}

TEST_F(UIAlertViewTest, PressTellsTheDelegateThenDismisses) {
  const auto answers = makeRef<Answers>();
  const auto first = makeRef<UIAlertView>("first", "", answers, "OK", std::vector<std::string>{"More"});
  first->setTag(7);
  first->show();
  makeRef<UIAlertView>("second", "", answers, "OK", std::vector<std::string>{})->show();
  auto shown = UIAlertView::visibleAlerts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown.back()->title(), "second");  // kept alive while shown

  first->pressButtonAtIndex(5);  // no such button
  first->pressButtonAtIndex(1);
  EXPECT_EQ(answers->pressed, (std::vector<std::pair<int32_t, NSInteger>>{{7, 1}}));
  EXPECT_TRUE(answers->visibleWhileTold);
  EXPECT_FALSE(first->isVisible());
  first->pressButtonAtIndex(0);  // gone already
  EXPECT_EQ(answers->pressed.size(), 1u);

  shown = UIAlertView::visibleAlerts();
  ASSERT_EQ(shown.size(), 1u);
  shown[0]->dismissWithClickedButtonIndexAnimated(0, false);  // not a press
  EXPECT_EQ(answers->pressed.size(), 1u);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

}  // namespace
