#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

namespace {

using Views = std::vector<Ref<UIView>>;

TEST(UIView, AddingMovesAViewOnTopOfItsNewSuperview) {
  const auto first = makeRef<UIView>();
  const auto second = makeRef<UIView>();
  const auto a = makeRef<UIView>(CGRectMake(1, 2, 3, 4));
  const auto b = makeRef<UIView>();
  first->addSubview(a);
  first->addSubview(b);
  first->addSubview(a);  // again: to the top
  EXPECT_EQ(first->subviews(), (Views{b, a}));
  second->addSubview(a);
  EXPECT_EQ(first->subviews(), (Views{b}));
  EXPECT_EQ(second->subviews(), (Views{a}));
  EXPECT_EQ(a->superview(), second);
  EXPECT_EQ(a->frame(), CGRectMake(1, 2, 3, 4));
}

TEST(UIView, RemovedViewSurvivesWhileHeldAndForgetsItsSuperview) {
  const auto parent = makeRef<UIView>();
  Weak<UIView> child;
  {
    const auto view = makeRef<UIView>();
    child = view;
    parent->addSubview(view);
  }
  ASSERT_TRUE(child.lock());  // the superview owns it
  child.lock()->removeFromSuperview();
  EXPECT_TRUE(parent->subviews().empty());
  EXPECT_TRUE(child.expired());

  const auto kept = makeRef<UIView>();
  makeRef<UIView>()->addSubview(kept);  // that superview goes at once
  EXPECT_FALSE(kept->superview());
  kept->removeFromSuperview();  // nothing to leave
}

}  // namespace
