/*
 * Follows the attribute dictionary from never made, through sets with both key types and a
 * removal, to calls looked up by selector name.
 */
#include "scene/BBHAttributedObject.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSNumber.h"

namespace {

TEST(BBHAttributedObject, NothingSetAnswersNil) {
  auto object = makeRef<BBHAttributedObject>();
  EXPECT_EQ(object->attributeForKey("note"), nullptr);
  // Both overloads are asked, as each has its own test for the missing dictionary.
  EXPECT_EQ(object->attributeForKey(NSString::stringWithUTF8String("note")), nullptr);
  EXPECT_EQ(object->attributeKeys(), nullptr);
  EXPECT_EQ(object->attributes(), nullptr);
}

TEST(BBHAttributedObject, SetReadAndRemove) {
  auto object = makeRef<BBHAttributedObject>();
  object->setAttributeForKey(NSNumber::numberWithInt(3), "columnIndex");
  object->setAttributeForKey(NSString::stringWithUTF8String("x"), NSString::stringWithUTF8String("note"));
  // Compared with isEqual because the expected number is a new object, so comparing pointers could
  // fail.
  EXPECT_TRUE(object->attributeForKey("columnIndex")->isEqual(NSNumber::numberWithInt(3).get()));
  EXPECT_TRUE(object->attributeForKey(NSString::stringWithUTF8String("note"))
                  ->isEqual(NSString::stringWithUTF8String("x").get()));
  ASSERT_EQ(object->attributeKeys()->count(), 2u);

  // A nil object takes the key out rather than storing nil, which leaves "note" as the one
  // remaining key.
  object->setAttributeForKey(nullptr, "columnIndex");
  EXPECT_EQ(object->attributeForKey("columnIndex"), nullptr);
  EXPECT_EQ(object->attributeKeys()->count(), 1u);
}

TEST(BBHAttributedObject, ReachableByName) {
  auto object = makeRef<BBHAttributedObject>();
  for (const char* selector : {"setAttribute:forKey:", "attributeForKey:", "attributeKeys"}) {
    // These strings must match the ones given in the class's registration, colons included.
    EXPECT_TRUE(object->respondsToSelector(Selector(selector))) << selector;
  }
}

}  // namespace
