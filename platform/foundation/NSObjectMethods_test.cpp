/*
 * Reaches the string and key-value methods of every object by selector name, not through their C++
 * members. One test uses typed call sites, the other builds an invocation by hand, so both ways of
 * sending are covered.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/NSInvocation.h"

namespace {

TEST(NSObjectMethodsTest, EveryObjectAnswersStringsByName) {
  static CallSite<Ref<NSString>()> description("description");
  static CallSite<Ref<NSString>()> className("className");
  auto number = NSNumber::numberWithInt(3);
  EXPECT_EQ(description(number.get())->utf8(), "3");
  EXPECT_EQ(className(number.get())->utf8(), "NSNumber");
  EXPECT_EQ(description(NSClassFromString("NSNumber"))->utf8(), "NSNumber") << "class objects describe themselves";
}

TEST(NSObjectMethodsTest, KeyValueCodingByName) {
  auto dictionary = NSDictionary::dictionaryWithEntries({{"speed", 2.5}});
  // The signature must come first: the invocation is built from it, then given its selector and
  // argument, and only then sent.
  auto invocation = NSInvocation::invocationWithMethodSignature(dictionary->methodSignatureForSelector("valueForKey:"));
  ASSERT_TRUE(invocation);
  invocation->setSelector("valueForKey:");
  // Arguments start at index 2, because 0 and 1 stand for the receiver and the selector.
  invocation->setObjectArgumentAtIndex("speed"_ns, 2);
  ASSERT_TRUE(invocation->invokeWithTarget(dictionary));
  EXPECT_EQ(invocation->returnObject()->description(), "2.5");
  EXPECT_TRUE(NSClassFromString("NSMutableDictionary")->instancesRespondToSelector("setValue:forKey:"));
}

}  // namespace
