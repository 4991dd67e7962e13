/*
 * Checks the string class against literal expected values, one test for each area: UTF-16
 * indexing, UTF-8 validation, ordering, paths, number parsing, splitting, percent escapes, data
 * and mutable edits. The tests share no state, only a helper that turns a string reference into
 * comparable text. Paths and numbers run as tables, and their loops stream the input into the
 * failure message so that a failing row can be found.
 */
#include "platform/foundation/NSString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableString.h"

namespace {

// Nil becomes "<nil>", so a nil result and an empty string compare as different, which textOf
// would not tell apart.
std::string text(const Ref<NSString>& string) { return string ? string->utf8() : "<nil>"; }

TEST(NSStringTest, LengthsAndIndexesCountUtf16Units) {
  // The units are a at 0, é at 1, the emoji at 2 and 3, and b at 4. The length is therefore 5,
  // although the UTF-8 form takes 1 + 2 + 4 + 1 = 8 bytes.
  auto string = NSString::stringWithUTF8String("a\u00e9\U0001F600b");  // a, é, an emoji (a surrogate pair), b
  // Stops the test here on nil, before the lines below dereference the reference.
  ASSERT_TRUE(string);
  EXPECT_EQ(string->length(), 5u);
  EXPECT_EQ(string->characterAtIndex(1), 0xE9);
  EXPECT_EQ(string->characterAtIndex(2), 0xD83D);
  EXPECT_EQ(string->characterAtIndex(3), 0xDE00);
  EXPECT_EQ(string->characterAtIndex(4), 'b');
  EXPECT_EQ(text(string->substringFromIndex(4)), "b");
  EXPECT_EQ(text(string->substringWithRange(NSMakeRange(1, 3))), "\u00e9\U0001F600");
  EXPECT_EQ(string->rangeOfString("b"), NSMakeRange(4, 1));
  EXPECT_EQ(string->rangeOfString("zz").location, NSUInteger(NSNotFound));
  // The last unit is a high surrogate with no partner. It turns into U+FFFD and the rest is kept,
  // whereas malformed UTF-8 bytes give nil.
  unichar units[] = {'h', 0xD83D, 0xDE00, 0xD800};
  EXPECT_EQ(text(NSString::stringWithCharacters(units, 4)), "h\U0001F600\uFFFD");
}

TEST(NSStringTest, InvalidUtf8MakesNil) {
  // A lead byte that calls for one continuation byte, with nothing after it.
  EXPECT_FALSE(NSString::stringWithUTF8String("\xC3"));
  EXPECT_FALSE(NSString::stringWithUTF8String("\xC0\x80"));      // overlong
  EXPECT_FALSE(NSString::stringWithUTF8String("\xED\xA0\x80"));  // a surrogate
  EXPECT_TRUE(NSString::stringWithUTF8String("plain"));
}

TEST(NSStringTest, ComparisonsAndAffixes) {
  auto apple = "apple"_ns;
  EXPECT_EQ(apple->compare("banana"_ns.get()), NSOrderedAscending);
  EXPECT_EQ(apple->compare("apple"_ns.get()), NSOrderedSame);
  EXPECT_EQ("Apple"_ns->caseInsensitiveCompare("aPPLE"_ns.get()), NSOrderedSame);
  // With case ignored, "apple" is a prefix of "apples", and the shorter string orders first.
  EXPECT_EQ("apple"_ns->caseInsensitiveCompare("APPLES"_ns.get()), NSOrderedAscending);
  EXPECT_EQ("\u00c9t\u00e9"_ns->caseInsensitiveCompare("\u00e9T\u00c9"_ns.get()), NSOrderedSame);
  EXPECT_TRUE(apple->hasPrefix("app"));
  EXPECT_TRUE(apple->hasSuffix("ple"));
  EXPECT_FALSE(apple->hasPrefix(""));  // the platform answers NO for an empty prefix
  EXPECT_TRUE(apple->isEqual("apple"_ns.get()));
  // Strings that are equal must hash alike even when one is mutable, or a hashed lookup with one
  // kind would miss a key of the other.
  EXPECT_EQ(apple->hash(), NSMutableString::stringWithString("apple"_ns)->hash());
}

TEST(NSStringTest, PathOperations) {
  struct Case {
    const char* path;
    const char* last;
    const char* extension;
    const char* deletingLast;
    const char* deletingExtension;
  };
  // A trailing slash does not count as a component, so "/tmp/lock/" gives "lock" and "/tmp", while
  // the root stays "/". A leading dot starts no extension, a dot in an earlier component is
  // ignored, and "scratch..tiff" loses just its last dot and what follows.
  const Case cases[] = {
      {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch"},
      {"/tmp/lock/", "lock", "", "/tmp", "/tmp/lock"},
      {"/tmp/", "tmp", "", "/", "/tmp"},
      {"/", "/", "", "/", "/"},
      {"scratch.tiff", "scratch.tiff", "tiff", "", "scratch"},
      {"scratch..tiff", "scratch..tiff", "tiff", "", "scratch."},
      {".hidden", ".hidden", "", "", ".hidden"},
      {"a/b.c/d", "d", "", "a/b.c", "a/b.c/d"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    auto path = makeRef<NSString>(c.path);
    EXPECT_EQ(text(path->lastPathComponent()), c.last) << c.path;
    EXPECT_EQ(text(path->pathExtension()), c.extension) << c.path;
    EXPECT_EQ(text(path->stringByDeletingLastPathComponent()), c.deletingLast) << c.path;
    EXPECT_EQ(text(path->stringByDeletingPathExtension()), c.deletingExtension) << c.path;
  }
  EXPECT_EQ(text("/tmp"_ns->stringByAppendingPathComponent("scratch.tiff")), "/tmp/scratch.tiff");
  // Slashes on both sides of the join collapse into one, and the trailing slash is dropped.
  EXPECT_EQ(text("/tmp/"_ns->stringByAppendingPathComponent("/scratch/")), "/tmp/scratch");
  // An empty base adds no slash, which would turn a relative path into an absolute one.
  EXPECT_EQ(text(""_ns->stringByAppendingPathComponent("scratch")), "scratch");
  EXPECT_EQ(text("/"_ns->stringByAppendingPathComponent("x")), "/x");
  EXPECT_EQ(text("/tmp/scratch.old"_ns->stringByAppendingPathExtension("tiff")), "/tmp/scratch.old.tiff");
  EXPECT_EQ(text("/tmp/"_ns->stringByAppendingPathExtension("tiff")), "/tmp.tiff");
  // The root and the trailing slash each show up as a "/" component of their own.
  EXPECT_EQ(text("/tmp/scratch/"_ns->pathComponents()->componentsJoinedByString("|")), "/|tmp|scratch|/");
  EXPECT_EQ(text("tmp/scratch"_ns->pathComponents()->componentsJoinedByString("|")), "tmp|scratch");
}

TEST(NSStringTest, LenientNumberParsing) {
  struct Case {
    const char* text;
    int intValue;
    double doubleValue;
    bool boolValue;
  };
  // Integer parsing stops at "." or "e", so "1e3" is 1 as an int but 1000 as a double. Integers
  // out of range clamp to the int limits, and a double that overflows becomes HUGE_VAL. The bool
  // skips spaces and a sign, then looks at one character: ".5" is false because that character is
  // the dot.
  const Case cases[] = {
      {"42", 42, 42, true},
      {"  -17abc", -17, -17, true},
      {"+3.75", 3, 3.75, true},
      {"abc", 0, 0, false},
      {"", 0, 0, false},
      {"1e3", 1, 1000, true},
      {".5", 0, 0.5, false},
      {"99999999999", 2147483647, 99999999999.0, true},
      {"-99999999999", -2147483648, -99999999999.0, true},
      {"YES", 0, 0, true},
      {"true", 0, 0, true},
      {"no", 0, 0, false},
      {"0.0", 0, 0, false},
      {"1e999", 1, HUGE_VAL, true},
  };
  for (const Case& c : cases) {
    auto string = makeRef<NSString>(c.text);
    EXPECT_EQ(string->intValue(), c.intValue) << c.text;
    EXPECT_EQ(string->doubleValue(), c.doubleValue) << c.text;
    EXPECT_EQ(string->floatValue(), float(c.doubleValue)) << c.text;
    EXPECT_EQ(string->boolValue(), c.boolValue) << c.text;
  }
  // This is 2^63, one above the largest long long; the result clamps instead of wrapping to a
  // negative number.
  EXPECT_EQ("9223372036854775808"_ns->longLongValue(), std::numeric_limits<long long>::max());
}

TEST(NSStringTest, SplitJoinTrimReplace) {
  // Two separators in a row enclose an empty part, which is kept and counted.
  auto parts = "a,b,,c"_ns->componentsSeparatedByString(",");
  EXPECT_EQ(parts->count(), 4u);
  EXPECT_EQ(text(parts->componentsJoinedByString("+")), "a+b++c");
  // Splitting an empty string gives one empty part, not an empty array.
  EXPECT_EQ(""_ns->componentsSeparatedByString(",")->count(), 1u);
  auto spaces = NSCharacterSet::whitespaceAndNewlineCharacterSet();
  EXPECT_EQ(text(" \t hello world \n"_ns->stringByTrimmingCharactersInSet(spaces.get())), "hello world");
  EXPECT_EQ(text("   "_ns->stringByTrimmingCharactersInSet(spaces.get())), "");
  auto digits = NSCharacterSet::characterSetWithCharactersInString("0123456789");
  EXPECT_EQ(text("12ab34"_ns->stringByTrimmingCharactersInSet(digits.get())), "ab");
  EXPECT_EQ(text("a b\tc"_ns->componentsSeparatedByCharactersInSet(spaces.get())->componentsJoinedByString("|")),
            "a|b|c");
  EXPECT_EQ(text("aXbXc"_ns->stringByReplacingOccurrencesOfStringWithString("X", "--")), "a--b--c");
  EXPECT_EQ(text("hello big world"_ns->capitalizedString()), "Hello Big World");
  EXPECT_EQ(text("MiXeD \u00c9"_ns->lowercaseString()), "mixed \u00e9");
}

TEST(NSStringTest, PercentEscapesRoundTrip) {
  // "&" and "/" stay as they are, and é is escaped byte by byte as C3 A9. The percent sign has to
  // be escaped too, or the way back would take it for the start of an escape.
  auto escaped = "a b&c/d%e\u00e9#"_ns->stringByAddingPercentEscapesUsingEncoding(NSUTF8StringEncoding);
  EXPECT_EQ(text(escaped), "a%20b&c/d%25e%C3%A9%23");
  EXPECT_EQ(text(escaped->stringByReplacingPercentEscapesUsingEncoding(NSUTF8StringEncoding)), "a b&c/d%e\u00e9#");
  EXPECT_FALSE("100%"_ns->stringByReplacingPercentEscapesUsingEncoding(NSUTF8StringEncoding));
  EXPECT_FALSE("%zz"_ns->stringByReplacingPercentEscapesUsingEncoding(NSUTF8StringEncoding));
  // The escape itself is well formed, but the byte it yields is an incomplete UTF-8 sequence.
  EXPECT_FALSE("%C3"_ns->stringByReplacingPercentEscapesUsingEncoding(NSUTF8StringEncoding));
}

TEST(NSStringTest, DataRoundTripAndEncodings) {
  auto data = "h\u00e9"_ns->dataUsingEncoding(NSUTF8StringEncoding);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->length(), 3u);
  EXPECT_EQ(text(NSString::stringWithData(data, NSUTF8StringEncoding)), "h\u00e9");
  EXPECT_FALSE(NSString::stringWithData(data, NSASCIIStringEncoding));
  EXPECT_FALSE("h\u00e9"_ns->dataUsingEncoding(NSASCIIStringEncoding));
}

TEST(NSStringTest, MutableStringEditsAndCopiesFreeze) {
  // Traced: "héllo 7" after the append, "hé!llo 7" after the insert, "é!llo 7" after the delete.
  // Index 2 falls just after é; taken as a byte offset it would split that character.
  auto string = NSMutableString::stringWithString("h\u00e9llo"_ns);
  string->appendFormat(" %d", 7);
  string->insertStringAtIndex("!", 2);
  string->deleteCharactersInRange(NSMakeRange(0, 1));
  EXPECT_EQ(string->utf8(), "\u00e9!llo 7");
  EXPECT_EQ(string->length(), 7u);
  id frozen = string->copy();
  string->setString("changed");
  EXPECT_EQ(frozen->description(), "\u00e9!llo 7");
  // The copy is of the immutable class, not just a second mutable string with the same text.
  EXPECT_FALSE(dynamic_cast<NSMutableString*>(frozen.get()));
  auto immutable = "same"_ns;
  // Text that cannot change needs no duplicate, so copy returns the same object.
  EXPECT_EQ(immutable->copy().get(), immutable.get());
}

}  // namespace
