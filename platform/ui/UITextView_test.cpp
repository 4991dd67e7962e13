/*
 * Runs one text view through touch, typing, Return and backspace with a delegate that refuses line
 * breaks, then makes it read-only. The delegate records each offer and counts the changes that
 * went through, so refused and accepted edits can be told apart.
 */
#include "platform/ui/UITextView.h"

#include <gtest/gtest.h>

#include "platform/ui/UIInjection.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// Refuses line breaks, as a one-paragraph message box does.
class NoBreaks : public NSObject, public UITextViewDelegate {
 public:
  bool textViewShouldChangeTextInRangeReplacementText(UITextView*, NSRange range, const Ref<NSString>& text) override {
    // Recorded before deciding, so refused offers show up too.
    offered.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + " '" + text->utf8() + "'");
    return text->utf8() != "\n";
  }
  void textViewDidChange(UITextView*) override { ++changes; }
  std::vector<std::string> offered;
  int changes = 0;
};

TEST(UITextView, ATouchStartsEditingAndTheDelegateDecidesEachChange) {
  UITestScope scope;
  const auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  const auto view = makeRef<UITextView>(CGRectMake(10, 10, 300, 100));
  window->addSubview(view);
  const auto delegate = makeRef<NoBreaks>();
  view->setDelegate(delegate);
  view->setText(makeRef<NSString>("Hi"));
  UIInjection::text("x");  // not editing yet
  UIInjection::tap(1, CGPointMake(50, 50));
  ASSERT_TRUE(view->isFirstResponder());
  UIInjection::text(" there");
  UIInjection::key(UIKey::enter);
  UIInjection::key(UIKey::backspace);
  EXPECT_EQ(view->text()->utf8(), "Hi ther");
  // "Hi" grows by six characters to eight, so the break is offered at 8. It is refused, so
  // backspace takes the last "e" at 7. The early "x" was never offered.
  EXPECT_EQ(delegate->offered, (std::vector<std::string>{"2+0 ' there'", "8+0 '\n'", "7+1 ''"}));
  // The refused break is offered but not counted.
  EXPECT_EQ(delegate->changes, 2);
  view->setEditable(false);
  // Turning editing off also gives up the focus, and the next tap cannot win it back.
  EXPECT_FALSE(view->isFirstResponder());
  UIInjection::tap(1, CGPointMake(50, 50));
  EXPECT_FALSE(view->isFirstResponder());
}

}  // namespace
