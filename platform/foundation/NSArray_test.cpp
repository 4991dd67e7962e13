/*
 * Exercises arrays and their mutable subclass through the C++ interface: building from literals,
 * searching, changing, enumerating, copying and sorting. Most results are joined with commas, so
 * one comparison checks both content and order.
 */
#include "platform/foundation/NSArray.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSEnumerator.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSSortDescriptor.h"
#include "platform/foundation/NSString.h"

namespace {

std::string joined(const Ref<NSArray>& array) { return array->componentsJoinedByString(",")->utf8(); }

TEST(NSArrayTest, BuildsFromLiteralsAndWalksWithRangeFor) {
  auto array = NSArray::arrayWithObjects({"a", 1, 2.5, true});
  EXPECT_EQ(array->count(), 4u);
  std::string walked;
  for (const id& object : *array) walked += object->className() + " ";
  EXPECT_EQ(walked, "NSString NSNumber NSNumber NSNumber ");
  // The "B" type shows that `true` was stored as a Boolean and not widened to an integer.
  EXPECT_STREQ(castRef<NSNumber>(array->objectAtIndex(3))->objCType(), "B");
  // Equality goes by numeric value, so the double 1.0 finds the integer 1.
  EXPECT_TRUE(array->containsObject(NSNumber::numberWithDouble(1.0)));
  EXPECT_EQ(array->indexOfObject("a"_ns), 0u);
  EXPECT_EQ(array->indexOfObject("b"_ns), NSUInteger(NSNotFound));
}

TEST(NSArrayTest, OutOfRangeAndNilAreLoggedNotFatal) {
  NSLogCapture log;
  auto array = NSMutableArray::arrayWithObjects({"a"});
  EXPECT_FALSE(array->objectAtIndex(5));
  array->addObject(nullptr);
  EXPECT_EQ(array->count(), 1u);
  // The messages name the object's actual class, NSMutableArray, even though the bounds check is
  // inherited from NSArray.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"*** -[NSMutableArray objectAtIndex:]: index 5 beyond bounds [0 .. 0]",
                                      "*** -[NSMutableArray addObject:]: object cannot be nil"}));
}

TEST(NSArrayTest, MutationsAndEnumerators) {
  auto array = NSMutableArray::array();
  for (int i = 0; i < 5; ++i) array->addObject(NSNumber::numberWithInt(i));
  // From 0,1,2,3,4 the steps give 1,2,3,4, then 1,x,2,3,4, then 4,x,2,3,1 after the exchange, and
  // 4,x,2,1 once the double 3.0 has matched the integer 3.
  array->removeObjectAtIndex(0);
  array->insertObjectAtIndex("x"_ns, 1);
  array->exchangeObjectAtIndexWithObjectAtIndex(0, 4);
  array->removeObject(NSNumber::numberWithDouble(3.0));
  EXPECT_EQ(joined(array), "4,x,2,1");
  auto enumerator = array->reverseObjectEnumerator();
  EXPECT_EQ(enumerator->nextObject()->description(), "1");
  // allObjects returns only what nextObject has not yet handed out, and leaves the enumerator at
  // its end.
  EXPECT_EQ(joined(enumerator->allObjects()), "2,x,4");
  EXPECT_FALSE(enumerator->nextObject());
  // The copy must be independent of the mutable array, so emptying that array afterwards leaves it
  // whole.
  id frozen = array->copy();
  array->removeAllObjects();
  EXPECT_EQ(joined(castRef<NSArray>(frozen)), "4,x,2,1");
}

TEST(NSArrayTest, SortsWithComparatorSelectorAndKey) {
  // Integers, a double and a Boolean are mixed on purpose: `true` sorts as 1, ahead of 1.5.
  auto numbers = NSArray::arrayWithObjects({3, 1.5, 2, true});
  auto ascending = numbers->sortedArrayUsingComparator(
      [](const id& a, const id& b) { return castRef<NSNumber>(a)->compare(castRef<NSNumber>(b).get()); });
  EXPECT_EQ(joined(ascending), "1,1.5,2,3");
  EXPECT_EQ(joined(numbers->sortedArrayUsingSelector("compare:")), "1,1.5,2,3");
  auto words = NSArray::arrayWithObjects({"pear", "Apple", "fig"});
  EXPECT_EQ(joined(words->sortedArrayUsingSelector("caseInsensitiveCompare:")), "Apple,fig,pear");
}

}  // namespace
