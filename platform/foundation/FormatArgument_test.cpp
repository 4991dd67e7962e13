/*
 * Checks formatString against a table of formats and expected text, then the code that shares it:
 * NSString's format methods and NSLog, whose messages NSLogCapture collects. The descriptions of
 * arrays and dictionaries are compared to the last space and line break.
 */
#include "platform/foundation/FormatArgument.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

TEST(FormatTest, PrintfConversionsAndObjects) {
  struct Case {
    std::string got;
    const char* expected;
  };
  // Some rows rest on arithmetic. 2.5 under "%1.0f" and 2.25 to one digit are exact ties, which
  // round to the even digit: 2 and 2.2. 0.1f widened to double shows the float's error at 14
  // digits. 70000 under "%hd" leaves 70000 - 65536 = 4464.
  const Case cases[] = {
      {formatString("%d|%u|%ld|%lld|%qu", -5, 7u, 123456789012L, -9LL, 18446744073709551615ULL),
       "-5|7|123456789012|-9|18446744073709551615"},
      {formatString("%x %X %02d %5d|%-4d|", 255, 255, 7, 42, 3), "ff FF 07    42|3   |"},
      {formatString("%f %1.0f %.14g %.2f", 1.5, 2.5, 0.1f, 3.14159), "1.500000 2 0.10000000149012 3.14"},
      {formatString("%s and %c%c %%", "text", 'o', 'k'), "text and ok %"},
      {formatString("%@ / %@ / %@", "a"_ns, NSNumber::numberWithInt(3), id()), "a / 3 / (null)"},
      {formatString("%d", 2.9), "2"},       // a double given to %d is truncated, not misread
      {formatString("%f", 2), "2.000000"},  // an integer given to %f is converted
      {formatString("%d %d", 1), "1 "},     // a missing argument prints nothing
      {formatString("%*d|%.*f", 4, 9, 1, 2.25), "   9|2.2"},
      {formatString("%5@|%-5s|", "ab"_ns, "cd"), "   ab|cd   |"},
      {formatString("%hhd %hd", 300, 70000), "44 4464"},
      {formatString("%C", 0xE9), "\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatTest, CollectionsDescribeThemselvesLikePropertyLists) {
  auto array = NSArray::arrayWithObjects({"a", "b c", 1});
  // Text with a space is quoted, while a plain word is not.
  EXPECT_EQ(formatString("%@", array), "(\n    a,\n    \"b c\",\n    1\n)");
  auto dictionary = NSDictionary::dictionaryWithEntries({{"key", NSArray::arrayWithObjects({2})}});
  // The nested array is indented one level deeper than when it stands alone.
  EXPECT_EQ(dictionary->description(), "{\n    key = (\n        2\n    );\n}");
  EXPECT_EQ(NSArray::array()->description(), "(\n)");
}

TEST(FormatTest, StringWithFormatMakesAString) {
  auto string = NSString::stringWithFormat("%@-%03d", "x"_ns, 5);
  EXPECT_EQ(string->utf8(), "x-005");
  EXPECT_EQ(string->stringByAppendingFormat("/%s", "y")->utf8(), "x-005/y");
}

TEST(NSLogTest, CaptureReceivesMessagesWithoutTimestamps) {
  NSLogCapture outer;
  {
    // The inner capture takes the message for itself, so the outer one later holds only the line
    // logged after this scope.
    NSLogCapture inner;
    NSLog("Error running function '%@': %s", "update"_ns, "boom");
    EXPECT_EQ(inner.lines(), std::vector<std::string>{"Error running function 'update': boom"});
  }
  NSLog("after %d", 1);
  EXPECT_EQ(outer.lines(), std::vector<std::string>{"after 1"});
  EXPECT_TRUE(outer.contains("ter"));
}

}  // namespace
