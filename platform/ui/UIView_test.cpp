/*
 * Fixes the behaviour of UIView in small hand-built trees: ownership, geometry, hit testing,
 * autoresizing, hook order, layout and drawing. Layout and drawing are lazy, so tests first mark a
 * view by changing it and then force the work with layoutIfNeeded or displayIfNeeded. Small
 * subclasses record what the view calls on them.
 */
#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIWindow.h"

namespace {

using Views = std::vector<Ref<UIView>>;

TEST(UIView, AddingMovesAViewOnTopOfItsNewSuperview) {
  const auto first = makeRef<UIView>();
  const auto second = makeRef<UIView>();
  const auto a = makeRef<UIView>(CGRectMake(1, 2, 3, 4));
  const auto b = makeRef<UIView>();
  first->addSubview(a);
  first->addSubview(b);
  // Adding a view that is already a child moves it and makes no second entry: {a, b} becomes {b,
  // a}.
  first->addSubview(a);  // again: to the top
  EXPECT_EQ(first->subviews(), (Views{b, a}));
  // No removal beforehand: addSubview itself takes the view out of its old superview.
  second->addSubview(a);
  EXPECT_EQ(first->subviews(), (Views{b}));
  EXPECT_EQ(second->subviews(), (Views{a}));
  EXPECT_EQ(a->superview(), second);
  // The frame keeps its numbers across the move; it is not converted to the new superview's place.
  EXPECT_EQ(a->frame(), CGRectMake(1, 2, 3, 4));
}

TEST(UIView, RemovedViewSurvivesWhileHeldAndForgetsItsSuperview) {
  const auto parent = makeRef<UIView>();
  // The weak reference watches the view's life without prolonging it; once the block ends, the
  // superview is the only owner.
  Weak<UIView> child;
  {
    const auto view = makeRef<UIView>();
    child = view;
    parent->addSubview(view);
  }
  ASSERT_TRUE(child.lock());  // the superview owns it
  // The temporary from lock() keeps the view alive during the call, and its end drops the last
  // hold, so the reference has expired two lines later.
  child.lock()->removeFromSuperview();
  EXPECT_TRUE(parent->subviews().empty());
  EXPECT_TRUE(child.expired());

  const auto kept = makeRef<UIView>();
  makeRef<UIView>()->addSubview(kept);  // that superview goes at once
  // The temporary superview died at the end of the statement above, so the child's link back must
  // read as null and not dangle.
  EXPECT_FALSE(kept->superview());
  kept->removeFromSuperview();  // nothing to leave
}

}  // namespace

namespace {

// The tag identifies a view by number, so hit tests can compare plain integers.
Ref<UIView> tagged(CGRect frame, int32_t tag) {
  auto view = makeRef<UIView>(frame);
  view->setTag(tag);
  return view;
}

TEST(UIView, FrameCenterAndBoundsAgree) {
  const auto view = makeRef<UIView>(CGRectMake(10, 20, 100, 50));
  // The centre is the origin plus half the size: 10 + 50 = 60 and 20 + 25 = 45.
  EXPECT_EQ(view->center(), CGPointMake(60, 45));
  EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 50));
  view->setCenter(CGPointMake(160, 240));
  // Moving the centre keeps the size: 160 - 50 = 110 and 240 - 25 = 215.
  EXPECT_EQ(view->frame(), CGRectMake(110, 215, 100, 50));
  view->setTransform(CGAffineTransform::scale(2, 2));
  // The frame is the box after scaling about the centre (160, 240): 200 by 100, so its origin is
  // 160 - 100 = 60 and 240 - 50 = 190. The bounds stay in the view's own, unscaled units.
  EXPECT_EQ(view->frame(), CGRectMake(60, 190, 200, 100));
  EXPECT_EQ(view->bounds().size, CGSizeMake(100, 50));
}

TEST(UIView, PointsConvertThroughOffsetsAndTransforms) {
  const auto root = makeRef<UIView>(CGRectMake(0, 0, 320, 480));
  const auto outer = makeRef<UIView>(CGRectMake(10, 20, 200, 200));
  const auto inner = makeRef<UIView>(CGRectMake(5, 5, 50, 50));
  root->addSubview(outer);
  outer->addSubview(inner);
  // A null target means the top of the tree. Offsets add up on the way: 1 + 5 + 10 = 16 and 2 + 5
  // + 20 = 27.
  EXPECT_EQ(inner->convertPointToView(CGPointMake(1, 2), nullptr), CGPointMake(16, 27));
  EXPECT_EQ(inner->convertPointFromView(CGPointMake(16, 27), root.get()), CGPointMake(1, 2));
  // Going down into a subview subtracts its offset, so outer's corner lies at (-5, -5) for inner.
  EXPECT_EQ(outer->convertRectToView(CGRectMake(0, 0, 10, 10), inner.get()), CGRectMake(-5, -5, 10, 10));
  outer->setTransform(CGAffineTransform::scale(2, 2));  // about its centre (110, 120)
  // Inner's corner is (5, 5) in outer, which is (-95, -95) from outer's middle (100, 100). Doubled
  // that is (-190, -190), and from the centre (110, 120) it lands on (-80, -70).
  EXPECT_EQ(inner->convertPointToView(CGPointMake(0, 0), nullptr), CGPointMake(-80, -70));
}

TEST(UIView, HitTestingFindsTheFrontMostTakingView) {
  // root 320 × 480 holds: a (0,0,200,200) with a1 (10,10,50,50) and a2 (40,40,50,50) over it,
  // a3 sticking out of a (150,150,100,100); hidden, faded and disabled views over a's corner.
  const auto root = tagged(CGRectMake(0, 0, 320, 480), 1);
  const auto a = tagged(CGRectMake(0, 0, 200, 200), 10);
  a->addSubview(tagged(CGRectMake(10, 10, 50, 50), 11));
  a->addSubview(tagged(CGRectMake(40, 40, 50, 50), 12));
  a->addSubview(tagged(CGRectMake(150, 150, 100, 100), 13));
  // Added before the covers, so they lie in front of it and a hit on a has to pass through them.
  root->addSubview(a);
  const auto hidden = tagged(CGRectMake(100, 0, 50, 50), 20);
  hidden->setHidden(true);
  const auto faded = tagged(CGRectMake(100, 50, 50, 50), 21);
  faded->setAlpha(0.005f);
  const auto disabled = tagged(CGRectMake(100, 100, 50, 50), 22);
  disabled->setUserInteractionEnabled(false);
  for (const auto& cover : {hidden, faded, disabled}) {
    // The children get tags 120, 121 and 122, so a wrong hit tells which cover let it through.
    cover->addSubview(tagged(CGRectMake(0, 0, 50, 50), cover->tag() + 100));  // skipped with its parent
    root->addSubview(cover);
  }
  const auto clipped = tagged(CGRectMake(250, 300, 20, 20), 30);
  clipped->setClipsToBounds(true);
  // Reaches from (200, 250) to (300, 350) in the root. Both (230, 290) and (255, 305) fall inside
  // it, but only the second is also inside the clipping parent, which ends at (270, 320).
  clipped->addSubview(tagged(CGRectMake(-50, -50, 100, 100), 31));
  root->addSubview(clipped);

  const struct {
    CGPoint point;
    int32_t tag;  // 0: nothing
  } cases[] = {
      {{20, 20}, 11},    // nesting
      {{45, 45}, 12},    // siblings: the later one is in front
      {{5, 5}, 10},      // inside the parent only
      {{160, 160}, 13},  // inside both
      {{220, 220}, 1},   // a3's part outside a: never reaches it
      {{120, 20}, 10},   // hidden with its subtree: the view below gets it
      {{120, 70}, 10},   // alpha below 0.01
      {{120, 120}, 10},  // taking no touches
      {{230, 290}, 1},   // a subview's part outside a clipping view
      {{255, 305}, 31},  // and inside it
      {{400, 20}, 0},    // outside everything
  };
  for (const auto& c : cases) {
    const Ref<UIView> hit = root->hitTestWithEvent(c.point, nullptr);
    // A miss gives a null view, which is mapped to 0; no view in the tree uses that tag.
    EXPECT_EQ(hit ? hit->tag() : 0, c.tag) << c.point.x << "," << c.point.y;
  }
}

// The parent grows from 100 to 200 wide. A lone flexible part takes the whole change, as when the
// width goes from 40 to 140, and fixed parts keep their size.
TEST(UIView, AutoresizingSharesAChangeInProportionToTheFlexibleParts) {
  const struct {
    uint32_t mask;
    CGRect expected;
  } cases[] = {
      {UIViewAutoresizingNone, CGRectMake(20, 10, 40, 20)},
      {UIViewAutoresizingFlexibleWidth, CGRectMake(20, 10, 140, 20)},
      {UIViewAutoresizingFlexibleLeftMargin, CGRectMake(120, 10, 40, 20)},
      // margins 20 and 40 of 100 wide: 60 flexible, +100 shared 1 : 2
      {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin, CGRectMake(53.3333f, 10, 40, 20)},
      // left 20, width 40, right 40: +100 as 20 : 40 : 40
      {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin,
       CGRectMake(40, 10, 80, 20)},
      // top 10, height 20, bottom 20 of 50: +50 as 10 : 20 : 20
      {UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin,
       CGRectMake(20, 20, 40, 40)},
  };
  for (const auto& c : cases) {
    // Fresh views for each mask, since the resize alters the child's frame.
    const auto parent = makeRef<UIView>(CGRectMake(0, 0, 100, 50));
    const auto child = makeRef<UIView>(CGRectMake(20, 10, 40, 20));
    child->setAutoresizingMask(c.mask);
    // The child must be in place before the parent is resized, because the change of size is what
    // drives autoresizing.
    parent->addSubview(child);
    // The height doubles from 50 to 100 only for masks with a flexible height; the other cases
    // leave it alone and so test the horizontal axis by itself.
    parent->setFrame(CGRectMake(0, 0, 200, c.mask & UIViewAutoresizingFlexibleHeight ? 100 : 50));
    const CGRect frame = child->frame();
    // Compared with a tolerance because shares can be fractions: 20 + 100 × 20 / 60 = 53.3333.
    EXPECT_NEAR(frame.minX(), c.expected.minX(), 1e-3) << c.mask;
    EXPECT_NEAR(frame.minY(), c.expected.minY(), 1e-3) << c.mask;
    EXPECT_NEAR(frame.width(), c.expected.width(), 1e-3) << c.mask;
    EXPECT_NEAR(frame.height(), c.expected.height(), 1e-3) << c.mask;
  }
}

// Writes each hook it receives into a log owned by the test. Arrival and departure get different
// names where the hook can tell them apart.
class HookRecorder : public UIView {
 public:
  explicit HookRecorder(std::vector<std::string>* log) : log_(log) {}
  void willMoveToSuperview(UIView* view) override { log_->push_back(view ? "willMoveToSuperview" : "willMoveToNil"); }
  // This hook has no argument, so it asks superview(); the logged name therefore also shows that
  // the link was updated before the call.
  void didMoveToSuperview() override { log_->push_back(superview() ? "didMoveToSuperview" : "didMoveToNil"); }
  void willMoveToWindow(UIWindow* window) override { log_->push_back(window ? "willMoveToWindow" : "willLeaveWindow"); }
  void didMoveToWindow() override { log_->push_back("didMoveToWindow"); }
  void didAddSubview(UIView*) override { log_->push_back("didAddSubview"); }
  void willRemoveSubview(UIView*) override { log_->push_back("willRemoveSubview"); }
  void layoutSubviews() override { log_->push_back("layoutSubviews"); }

 private:
  // Not owned: tests declare the log before the view, so it is destroyed after it.
  std::vector<std::string>* log_;
};

TEST(UIView, MoveHooksComeInThePlatformsOrder) {
  std::vector<std::string> log;
  const auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  const auto child = makeRef<HookRecorder>(&log);
  window->addSubview(child);
  // The window hooks are nested between the two superview hooks, and leaving below keeps the same
  // nesting.
  EXPECT_EQ(log, (std::vector<std::string>{"willMoveToSuperview", "willMoveToWindow", "didMoveToWindow",
                                           "didMoveToSuperview"}));
  log.clear();
  const auto grandchild = makeRef<UIView>();
  // The grandchild is a plain view and logs nothing, so these entries are what the child hears as
  // a superview.
  child->addSubview(grandchild);
  grandchild->removeFromSuperview();
  EXPECT_EQ(log, (std::vector<std::string>{"didAddSubview", "willRemoveSubview"}));
  log.clear();
  child->removeFromSuperview();
  EXPECT_EQ(log, (std::vector<std::string>{"willMoveToNil", "willLeaveWindow", "didMoveToWindow", "didMoveToNil"}));
}

TEST(UIView, LayoutRunsOnceAfterAResizeOrANewSubview) {
  std::vector<std::string> log;
  const auto view = makeRef<HookRecorder>(&log);
  // A new view that has not been resized or given subviews has no layout pending.
  view->layoutIfNeeded();
  EXPECT_TRUE(log.empty());
  // The change of size marks the view for layout; nothing is laid out until layoutIfNeeded.
  view->setFrame(CGRectMake(0, 0, 10, 10));
  view->setFrame(CGRectMake(5, 5, 10, 10));  // a move alone asks for nothing more
  view->layoutIfNeeded();
  // The first call cleared the mark, so this one does nothing and the log holds a single entry.
  view->layoutIfNeeded();
  EXPECT_EQ(log, (std::vector<std::string>{"layoutSubviews"}));
  // The hook fires at once, while the layout it asks for waits for the next call.
  view->addSubview(makeRef<UIView>());
  view->layoutIfNeeded();
  EXPECT_EQ(log, (std::vector<std::string>{"layoutSubviews", "didAddSubview", "layoutSubviews"}));
}

// Keeps the rectangles drawRect is given and paints one red unit square at the bounds' origin, so
// the test can find where that origin lands in the backing.
class BoundsDrawer : public UIView {
 public:
  using UIView::UIView;
  void drawRect(CGRect rect) override {
    rects.push_back(rect);
    UIGraphicsGetCurrentContext()->setFillColor({1, 0, 0, 1});
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(bounds().minX(), bounds().minY(), 1, 1));
  }
  std::vector<CGRect> rects;
};

TEST(UIView, DrawRectAlwaysGetsTheWholeBoundsAndFillsTheBacking) {
  const auto view = makeRef<BoundsDrawer>(CGRectMake(0, 0, 30, 20));
  // A bounds origin other than zero tells the two possible mappings apart: a square at (5, 5)
  // reaches the first pixel only if drawing is shifted by that origin.
  view->setBounds(CGRectMake(5, 5, 30, 20));
  // Only a 2 by 2 area is marked, yet drawRect is expected to get all of the bounds.
  view->setNeedsDisplayInRect(CGRectMake(10, 10, 2, 2));
  view->layer()->displayIfNeeded();
  EXPECT_EQ(view->rects, (std::vector<CGRect>{CGRectMake(5, 5, 30, 20)}));
  // Stops the test here if there is no backing, as the next lines read through it.
  ASSERT_TRUE(view->layer()->contents());
  EXPECT_EQ(view->layer()->contents()->width(), 30);
  EXPECT_EQ(view->layer()->contents()->pixelBytes()[0], 255);  // the bounds' origin is the top left pixel

  const auto plain = makeRef<UIView>(CGRectMake(0, 0, 30, 20));
  plain->setNeedsDisplay();
  plain->layer()->displayIfNeeded();
  EXPECT_FALSE(plain->layer()->contents());  // a view that does not draw has no backing
}

}  // namespace
