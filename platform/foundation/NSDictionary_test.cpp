/*
 * Pins down the behaviour that callers of both dictionary classes rely on: insertion order, key
 * matching by value, copied keys, refusal of nil, and equality and copying. Most checks build an
 * NSMutableDictionary, change it and read it back through the lookups shared with NSDictionary.
 * Values are compared by their description, which keeps the expectations short.
 */
#include "platform/foundation/NSDictionary.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// Joins the keys in table order, so one string comparison checks both the members and their order.
std::string keysOf(const NSDictionary* dictionary) {
  return dictionary->allKeys()->componentsJoinedByString(",")->utf8();
}

TEST(NSDictionaryTest, KeepsInsertionOrderThroughChanges) {
  auto dictionary = NSMutableDictionary::dictionaryWithEntries({{"z", 1}, {"a", 2}, {"m", 3}});
  EXPECT_EQ(keysOf(dictionary.get()), "z,a,m");
  dictionary->setObjectForKey(NSNumber::numberWithInt(9), "a");  // replacing keeps the place
  // Removing the first key must leave the others in order, and the new "b" goes to the end: z,a,m
  // becomes a,m and then a,m,b.
  dictionary->removeObjectForKey("z");
  dictionary->setObjectForKey(NSNumber::numberWithInt(4), "b");
  EXPECT_EQ(keysOf(dictionary.get()), "a,m,b");
  EXPECT_EQ(dictionary->objectForKey("a")->description(), "9");
  EXPECT_EQ(dictionary->objectForKey("m")->description(), "3");
  std::string walked;
  for (const auto& [key, value] : *dictionary) walked += key->description() + "=" + value->description() + ";";
  EXPECT_EQ(walked, "a=9;m=3;b=4;");
}

TEST(NSDictionaryTest, NumericKeysMatchAcrossTypes) {
  auto dictionary = NSMutableDictionary::dictionary();
  dictionary->setObjectForKey("one"_ns, NSNumber::numberWithInt(1));
  EXPECT_EQ(dictionary->objectForKey(NSNumber::numberWithDouble(1.0))->description(), "one");
  EXPECT_EQ(dictionary->objectForKey(NSNumber::numberWithBool(true))->description(), "one");
  // The float 1.0 finds the entry stored under the integer 1, so the value is replaced and the
  // count stays 1.
  dictionary->setObjectForKey("uno"_ns, NSNumber::numberWithFloat(1.0f));
  EXPECT_EQ(dictionary->count(), 1u);
  EXPECT_EQ(dictionary->objectForKey(NSNumber::numberWithInt(1))->description(), "uno");
  // The string "1" is not equal to the number 1, however alike they print.
  EXPECT_FALSE(dictionary->objectForKey("1"));
}

TEST(NSDictionaryTest, MutableKeysAreCopied) {
  auto key = NSMutableString::stringWithString("key"_ns);
  auto dictionary = NSMutableDictionary::dictionary();
  dictionary->setObjectForKey(NSNull::null(), key);
  // Changes the caller's object after it served as a key. The entry must stay reachable under the
  // old text, or its stored hash and its content would disagree.
  key->setString("changed");
  EXPECT_TRUE(dictionary->objectForKey("key"));
  EXPECT_FALSE(dictionary->objectForKey("changed"));
}

TEST(NSDictionaryTest, NilIsRefusedWithALogLine) {
  NSLogCapture log;
  auto dictionary = NSMutableDictionary::dictionary();
  // setObject:forKey: treats a nil object as a mistake, so it logs a line and stores nothing.
  dictionary->setObjectForKey(nullptr, "x");
  EXPECT_EQ(dictionary->count(), 0u);
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"*** -[NSMutableDictionary setObject:forKey:]: object cannot be nil"});
  dictionary->setValueForKey("v"_ns, "x");
  dictionary->setValueForKey(nullptr, "x");  // setValue:forKey: with nil removes
  EXPECT_EQ(dictionary->count(), 0u);
}

TEST(NSDictionaryTest, EqualityValueForKeyAndCopies) {
  auto a = NSDictionary::dictionaryWithEntries({{"x", 1}, {"y", "two"}});
  // Differs from the first dictionary in order, in class and in number type (1.0 against 1), none
  // of which may affect equality.
  auto b = NSMutableDictionary::dictionaryWithEntries({{"y", "two"}, {"x", 1.0}});
  EXPECT_TRUE(a->isEqual(b.get()));
  EXPECT_EQ(a->valueForKey("y")->description(), "two");
  // Copying an immutable dictionary answers the same object, so the pointers are equal.
  EXPECT_EQ(a->copy().get(), a.get());
  id frozen = b->copy();
  // Emptying the source shows that the copy was a snapshot: it still has its 2 entries.
  b->removeAllObjects();
  EXPECT_EQ(castRef<NSDictionary>(frozen)->count(), 2u);
  auto mutableCopy = castRef<NSMutableDictionary>(a->mutableCopy());
  ASSERT_TRUE(mutableCopy);
  // Adding to the mutable copy must not reach the original, whose count stays 2.
  mutableCopy->setObjectForKey("z"_ns, "z");
  EXPECT_EQ(a->count(), 2u);
}

}  // namespace
