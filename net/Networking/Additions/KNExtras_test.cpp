/*
 * Checks the helpers mostly by direct calls, with tables of inputs and expected results where the
 * edge cases are many. The hash is also called through its selector, and the URL maker's selector
 * is looked up on its class, which shows that the registration ran. Tables print the failing input
 * with the result, so a broken row can be told from its neighbours.
 */
#include "net/Networking/Additions/KNExtras.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSNetService.h"
#include "platform/runtime/Class.h"

TEST(KNExtras, MD5TextOfDataAndStrings) {
  EXPECT_EQ(textOf(KNExtras::MD5Hash(*NSData::data())), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(textOf(KNExtras::MD5Hash(*""_ns)), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(textOf(KNExtras::MD5Hash(*"test-salt1000/20/35"_ns)), "f52f710d6b84f7b40d1b3ddb06f36d9a");
  // Registered for scripts and screens by selector.
  id viaSelector = NSData::data()->performSelector(Selector("MD5Hash"));
  // A nil answer is turned into "", so a missing result fails the comparison instead of crashing
  // the test.
  EXPECT_EQ(viaSelector ? viaSelector->description() : "", "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(KNExtras, HTMLEntitiesAreDecodedPairByPairOnlyWhenTheInputHoldsThem) {
  const Ref<NSString> plain = "no entities here"_ns;
  // Compares pointers, not text: input without "&" must come back as the same object, with no copy
  // made.
  EXPECT_EQ(KNExtras::stringByDecodingHTMLEntities(plain).get(), plain.get());
  struct Case {
    const char* input;
    const char* decoded;
  };
  // In the third row "&amp;" first gives "&lt; and &lt;", and since the input held "&lt;" itself,
  // both are then decoded. The second row lacks it and stops at "&lt;". The last row shows that
  // matching heeds case and needs the semicolon.
  for (const Case& each : std::vector<Case>{
           {"fish &amp; chips", "fish & chips"},
           {"&amp;lt;", "&lt;"},
           {"&amp;lt; and &lt;", "< and <"},
           {"&quot;hi&quot; &apos;there&apos;", "\"hi\" 'there'"},
           {"a &gt; b &lt; c", "a > b < c"},
           {"& alone", "& alone"},
           {"&AMP; &amp", "&AMP; &amp"},
       }) {
    EXPECT_EQ(textOf(KNExtras::stringByDecodingHTMLEntities(NSString::stringWithUTF8String(each.input))), each.decoded)
        << each.input;
  }
}

TEST(KNExtras, EmailShape) {
  struct Case {
    const char* text;
    bool valid;
  };
  for (const Case& each : std::vector<Case>{{"a@b.c", true},
                                            {"player@example.com", true},
                                            {"a@.bc", false},       // nothing between "@" and "."
                                            {"@ab.c", false},       // "@" first
                                            {"ab@cde", false},      // no "."
                                            {"ab@cd.", false},      // ends with its last "."
                                            {"a.b@cd", false},      // last "." before "@"
                                            {"a@b.", false},
                                            {"a@bc", false},        // too short
                                            {"a.b@c.d", true}}) {
    EXPECT_EQ(KNExtras::validEmailFormat(*NSString::stringWithUTF8String(each.text)), each.valid) << each.text;
  }
}

TEST(KNExtras, QuotesPrefixesOrdersAndURLs) {
  EXPECT_EQ(textOf(KNExtras::stringByEscapingQuotes(*"say \"hi\""_ns, "\"")), "say \\\"hi\\\"");
  EXPECT_TRUE(KNExtras::hasPrefixIgnoringCase(*"HTTP://x"_ns, *"http:"_ns));
  EXPECT_FALSE(KNExtras::hasPrefixIgnoringCase(*"ftp://x"_ns, *"http:"_ns));

  // The dates lie 10 and 20 seconds after the reference date, so the smaller one was used longer
  // ago and sorts first.
  auto older = NSDictionary::dictionaryWithEntries({{"used", NSDate::dateWithTimeIntervalSinceReferenceDate(10)}});
  auto newer = NSDictionary::dictionaryWithEntries({{"used", NSDate::dateWithTimeIntervalSinceReferenceDate(20)}});
  EXPECT_EQ(KNExtras::compareByUsed(*older, *newer), NSOrderedAscending);
  EXPECT_EQ(KNExtras::compareByUsed(*newer, *older), NSOrderedDescending);
  // One side has no "used" value, so the two count as equal.
  EXPECT_EQ(KNExtras::compareByUsed(*older, *NSDictionary::dictionary()), NSOrderedSame);
  // By character code "B" (66) comes before "a" (97), so this order holds only if case is ignored.
  EXPECT_EQ(KNExtras::localizedCaseInsensitiveCompareByName(NSNetService("alpha", "t", "d"), NSNetService("Beta", "t", "d")),
            NSOrderedAscending);

  EXPECT_FALSE(KNExtras::safelyMakeURLFromString(nullptr));
  EXPECT_FALSE(KNExtras::safelyMakeURLFromString(""_ns));
  EXPECT_FALSE(KNExtras::safelyMakeURLFromString("not a url"_ns));
  ASSERT_TRUE(KNExtras::safelyMakeURLFromString("https://example.com/a"_ns));
  // It is a class method, so the class object itself is asked, not an instance.
  Class* urlClass = NSClassFromString("NSURL");
  ASSERT_TRUE(urlClass);
  EXPECT_TRUE(urlClass->respondsToSelector(Selector("safelyMakeURLFromString:")));
}
