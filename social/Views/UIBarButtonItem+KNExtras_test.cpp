/*
 * Makes each spacer twice, by a direct call and through the class method found by its selector,
 * then holds all four to the same expectations. This shows that the registered methods reach the
 * same code and pass the width along.
 */
#include "social/Views/UIBarButtonItem+KNExtras.h"

#include <gtest/gtest.h>

#include "platform/runtime/Class.h"

namespace {

TEST(UIBarButtonItemKNExtras, SpacersAreSystemItemsInCodeAndByName) {
  const Method* flexible = UIBarButtonItem::staticClass()->classMethod(Selector("flexibleSpace"));
  const Method* fixed = UIBarButtonItem::staticClass()->classMethod(Selector("fixedSpaceWithWidth:"));
  // Both methods are called through these pointers below, so a missing registration must stop the
  // test here.
  ASSERT_TRUE(flexible);
  ASSERT_TRUE(fixed);
  id byNameFlexible, byNameFixed;
  flexible->invoke(UIBarButtonItem::staticClass(), nullptr, &byNameFlexible);
  CGFloat width = 12;
  // Arguments go in as an array of pointers to their values; the flexible space takes none and
  // passes null.
  void* slots[] = {&width};
  fixed->invoke(UIBarButtonItem::staticClass(), slots, &byNameFixed);
  struct Case {
    Ref<UIBarButtonItem> item;
    int32_t systemItem;
    CGFloat width;
  };
  const Case cases[] = {
      {flexibleSpace(), UIBarButtonSystemItemFlexibleSpace, 0},
      {fixedSpaceWithWidth(12), UIBarButtonSystemItemFixedSpace, 12},
      {castRef<UIBarButtonItem>(byNameFlexible), UIBarButtonSystemItemFlexibleSpace, 0},
      {castRef<UIBarButtonItem>(byNameFixed), UIBarButtonSystemItemFixedSpace, 12},
  };
  for (const Case& each : cases) {
    ASSERT_TRUE(each.item);
    EXPECT_EQ(each.item->systemItem(), each.systemItem);
    EXPECT_TRUE(each.item->isSpace());
    EXPECT_EQ(each.item->width(), each.width);
    EXPECT_FALSE(each.item->target());
  }
}

}  // namespace
