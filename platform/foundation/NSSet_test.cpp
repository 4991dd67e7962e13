/*
 * Checks membership by equality, insertion order, set algebra and counting, mostly by joining the
 * contents into one string so that order is tested along with content.
 */
#include "platform/foundation/NSSet.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSCountedSet.h"
#include "platform/foundation/NSMutableSet.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

std::string joined(const NSSet* set) { return set->allObjects()->componentsJoinedByString(",")->utf8(); }

TEST(NSSetTest, HoldsDistinctObjectsInInsertionOrder) {
  // Six values but three distinct ones: "b" is repeated, and 1, 1.0 and true are equal numbers.
  auto set = NSMutableSet::setWithObjects({"b", "a", "b", 1, 1.0, true});
  EXPECT_EQ(joined(set.get()), "b,a,1");
  EXPECT_TRUE(set->containsObject(NSNumber::numberWithDouble(1)));
  // The set gives back the int that was added first, not the equal bool it was asked for.
  EXPECT_STREQ(castRef<NSNumber>(set->member(NSNumber::numberWithBool(true)))->objCType(), "i");
  set->removeObject("b"_ns);
  // Adding null changes nothing.
  set->addObject(nullptr);
  EXPECT_EQ(joined(set.get()), "a,1");
  std::string walked;
  for (const id& object : *set) walked += object->description();
  EXPECT_EQ(walked, "a1");
}

TEST(NSSetTest, SetAlgebra) {
  auto set = NSMutableSet::setWithObjects({1, 2, 3});
  set->unionSet(NSSet::setWithObjects({3, 4}));
  set->minusSet(NSSet::setWithObjects({1}));
  EXPECT_EQ(joined(set.get()), "2,3,4");
  // The order of the receiver is kept: 2,4 and not 4,2 as in the argument.
  set->intersectSet(NSSet::setWithObjects({4, 2, 9}));
  EXPECT_EQ(joined(set.get()), "2,4");
  EXPECT_TRUE(set->isSubsetOfSet(NSSet::setWithObjects({4, 2, 9}).get()));
  EXPECT_TRUE(set->isEqual(NSSet::setWithObjects({4.0, 2}).get()));
  EXPECT_FALSE(set->intersectsSet(NSSet::setWithObjects({7}).get()));
  // Copying a mutable set makes a separate one, so clearing the original leaves two objects here.
  id frozen = set->copy();
  set->removeAllObjects();
  EXPECT_EQ(castRef<NSSet>(frozen)->count(), 2u);
}

TEST(NSCountedSetTest, CountsAdditionsAndRemovals) {
  auto counted = NSCountedSet::set();
  // Each word becomes a new string object, so the counts depend on equality and not on identity.
  for (const char* word : {"hit", "miss", "hit", "hit"}) counted->addObject(makeRef<NSString>(word));
  EXPECT_EQ(counted->count(), 2u);
  EXPECT_EQ(counted->countForObject("hit"_ns), 3u);
  // One removal takes "hit" from 3 to 2, while "miss" goes from 1 to 0 and leaves the set.
  counted->removeObject("hit"_ns);
  counted->removeObject("miss"_ns);
  EXPECT_EQ(counted->countForObject("hit"_ns), 2u);
  EXPECT_EQ(counted->countForObject("miss"_ns), 0u);
  EXPECT_EQ(counted->count(), 1u);
}

}  // namespace
