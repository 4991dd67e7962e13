/*
 * Covers the look, the redraw rules and the copies of a rounded view. The look is compared with a
 * stored picture of one board that carries every variant. Redraws are counted by a subclass that
 * overrides drawRect, with the layer asked to display after each change. The copy test also checks
 * that a shadow keeps the geometry it was made with when the view changes afterwards.
 */
#include "social/Views/RoundedView.h"

#include <gtest/gtest.h>

#include "platform/ui/testing/UITestScope.h"
#include "social/Views/UIView+KNButton.h"
#include "social/testing/ViewGolden.h"

namespace {

// Counts its drawings.
class RoundedViewTestCounter : public RoundedView {
 public:
  using RoundedView::RoundedView;
  // Goes up once per drawRect call; tests compare it before and after a change, so earlier
  // drawings do not matter.
  int draws = 0;
  void drawRect(CGRect rect) override {
    ++draws;
    RoundedView::drawRect(rect);
  }
};

// Draws its outline from edges inset by 4 on the left and 10 at the bottom, as a balloon does.
class RoundedViewTestInset : public RoundedView {
 public:
  using RoundedView::RoundedView;
  // An 80 × 24 rectangle gives left 4, top 0, right 80 and bottom 14.
  void drawRect(CGRect rect) override { drawRoundedEdges(CGRect{{4, 0}, {rect.size.width, rect.size.height - 10}}); }
};

TEST(RoundedView, DrawsEachCornerMaskWithBorderFillAndGradient) {
  UITestScope scope;
  auto board = makeRef<UIView>(CGRect{{0, 0}, {300, 130}});
  board->setBackgroundColor(UIColor::whiteColor());
  // All corners, the top pair, the bottom pair, none, and 5 = 1 + 4, the left pair.
  const uint32_t masks[] = {15, 3, 12, 0, 5};
  for (size_t n = 0; n < 5; ++n) {
    // Columns are 58 apart and 50 wide, leaving gaps of 8; the last ends at 10 + 232 + 50 = 292,
    // inside the 300 wide board.
    auto filled = makeRef<RoundedView>(CGRect{{CGFloat(10 + 58 * n), 10}, {50, 40}});
    filled->setRoundedCorners(masks[n]);
    filled->setFillColor(UIColor::colorWithRedGreenBlueAlpha(0.2f, 0.4f, 0.9f, 1));
    filled->setBorderColor(UIColor::blackColor());
    board->addSubview(filled);
    auto shaded = makeRef<RoundedView>(CGRect{{CGFloat(10 + 58 * n), 60}, {50, 40}});
    shaded->setRoundedCorners(masks[n]);
    shaded->setCornerRadius(14);
    shaded->setFillGradientFromTo(UIColor::whiteColor(), UIColor::colorWithRedGreenBlueAlpha(0.9f, 0.3f, 0.1f, 1));
    board->addSubview(shaded);
  }
  auto inset = makeRef<RoundedViewTestInset>(CGRect{{10, 105}, {80, 24}});
  inset->setCornerRadius(6);
  inset->setFillColor(UIColor::blackColor());
  board->addSubview(inset);
  board->addSubview(shadowView(*inset));
  expectViewMatchesGolden(*board, "rounded_views.png");
}

TEST(RoundedView, RedrawsOnlyWhenAValueChanges) {
  UITestScope scope;
  auto view = makeRef<RoundedViewTestCounter>(CGRect{{0, 0}, {40, 30}});
  Ref<UIColor> red = UIColor::redColor(), blue = UIColor::blueColor();
  view->setFillColor(red);
  view->setBorderColor(blue);
  view->setFillGradientFromTo(red, blue);
  // Draws the starting state now, so that the first case does not count the redraw these setters
  // asked for.
  view->layer()->displayIfNeeded();
  struct Case {
    const char* change;
    std::function<void()> apply;
    int draws;  // added by the change
  };
  // The cases run in order on one view, each starting from what the last one left; the first
  // relies on the default radius of 10. Fill and border compare by value, the gradient's colour
  // pair by object, and setFillGradient not at all, which is why equal colours add 0 drawings in
  // one place and 1 in another.
  const Case cases[] = {
      {"same radius", [&] { view->setCornerRadius(10); }, 0},
      {"new radius", [&] { view->setCornerRadius(4); }, 1},
      {"same mask", [&] { view->setRoundedCorners(15); }, 0},
      {"new mask", [&] { view->setRoundedCorners(3); }, 1},
      {"equal fill", [&] { view->setFillColor(UIColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1)); }, 0},
      {"new fill", [&] { view->setFillColor(UIColor::greenColor()); }, 1},
      {"equal border", [&] { view->setBorderColor(UIColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1)); }, 0},
      {"no border", [&] { view->setBorderColor(nullptr); }, 1},
      {"same gradient colours", [&] { view->setFillGradientFromTo(red, blue); }, 0},
      {"equal but other colours", [&] { view->setFillGradientFromTo(UIColor::redColor(), blue); }, 1},
      {"the same gradient object", [&] { view->setFillGradient(view->fillGradient()); }, 1},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.change);
    const int before = view->draws;
    each.apply();
    // Draws only if the change marked the layer, so a setter that returned early adds nothing.
    view->layer()->displayIfNeeded();
    EXPECT_EQ(view->draws - before, each.draws);
  }
}

TEST(RoundedView, CopiesAndShadowsTakeTheLookOfTheirMoment) {
  UITestScope scope;
  auto view = makeRef<RoundedView>(CGRect{{5, 8}, {60, 20}});
  view->setCornerRadius(7);
  // 9 is 1 + 8, top left and bottom right: an uneven mask that a copy left at the default could
  // not match.
  view->setRoundedCorners(9);
  view->setBorderColor(UIColor::redColor());
  Ref<RoundedView> copy = view->copyWithFillColor(UIColor::greenColor());
  EXPECT_EQ(copy->frame(), view->frame());
  EXPECT_EQ(copy->cornerRadius(), 7);
  EXPECT_EQ(copy->roundedCorners(), 9u);
  EXPECT_TRUE(copy->borderColor()->isEqual(UIColor::redColor().get()));
  EXPECT_TRUE(copy->fillColor()->isEqual(UIColor::greenColor().get()));

  Ref<RoundedView> shadow = shadowView(*view);
  // Moves the original after the shadow was made; the shadow must not follow.
  view->setFrame(CGRect{{0, 0}, {10, 10}});
  // The view spanned y 8 to 28, and its shadow spans 22 to 32, across that bottom edge.
  EXPECT_EQ(shadow->frame(), (CGRect{{5, 22}, {60, 10}}));
  // The shadow has the bottom corners rounded although the view's own mask is 9.
  EXPECT_EQ(shadow->roundedCorners(), 12u);
  EXPECT_EQ(shadow->cornerRadius(), 7);
  EXPECT_FLOAT_EQ(shadow->alpha(), 0.16f);
}

}  // namespace
