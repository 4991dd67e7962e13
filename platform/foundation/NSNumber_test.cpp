/*
 * Pins down the numeric rules of boxed scalars: the type code and text each factory gives,
 * equality and hashing across types, ordering, and what conversions do at the edges of a range.
 * The first two tests run over tables, so a new case is usually one more row.
 */
#include "platform/foundation/NSNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/NSString.h"

namespace {

TEST(NSNumberTest, KeepsItsTypeCode) {
  struct Case {
    Ref<NSNumber> number;
    const char* code;
    const char* description;
  };
  // The last row goes through `numberWithValue`, which takes the code from the C++ type, here "s"
  // for `int16_t`.
  const Case cases[] = {
      {NSNumber::numberWithBool(true), "B", "1"},
      {NSNumber::numberWithChar('A'), "c", "65"},
      {NSNumber::numberWithUnsignedChar(200), "C", "200"},
      {NSNumber::numberWithShort(-3), "s", "-3"},
      {NSNumber::numberWithInt(-7), "i", "-7"},
      {NSNumber::numberWithUnsignedInt(4000000000u), "I", "4000000000"},
      {NSNumber::numberWithLongLong(-1LL << 40), "q", "-1099511627776"},
      {NSNumber::numberWithUnsignedLongLong(~0ULL), "Q", "18446744073709551615"},
      {NSNumber::numberWithFloat(0.1f), "f", "0.1"},
      {NSNumber::numberWithDouble(2.5), "d", "2.5"},
      {NSNumber::numberWithValue(int16_t(9)), "s", "9"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.number->objCType(), c.code);
    EXPECT_EQ(c.number->description(), c.description) << c.code;
  }
}

TEST(NSNumberTest, EqualityAndHashAreNumericAcrossTypes) {
  struct Case {
    Ref<NSNumber> a;
    Ref<NSNumber> b;
    bool equal;
  };
  // Several rows sit where a simpler comparison would fail. -1 and ~0ULL share the same 64 bits
  // but differ in value. 2^53 + 1 has no exact double, so comparing as doubles would round it to
  // 2^53 and call the pair equal.
  const Case cases[] = {
      {NSNumber::numberWithInt(1), NSNumber::numberWithDouble(1.0), true},
      {NSNumber::numberWithBool(true), NSNumber::numberWithInt(1), true},
      {NSNumber::numberWithBool(false), NSNumber::numberWithFloat(0.0f), true},
      {NSNumber::numberWithFloat(0.5f), NSNumber::numberWithDouble(0.5), true},
      {NSNumber::numberWithFloat(0.1f), NSNumber::numberWithDouble(0.1), false},  // a float is not the double 0.1
      {NSNumber::numberWithInt(-1), NSNumber::numberWithUnsignedLongLong(~0ULL), false},
      {NSNumber::numberWithUnsignedLongLong(1ULL << 63), NSNumber::numberWithDouble(9223372036854775808.0), true},
      {NSNumber::numberWithLongLong((1LL << 53) + 1), NSNumber::numberWithDouble(double(1LL << 53)), false},
      {NSNumber::numberWithInt(2), NSNumber::numberWithInt(3), false},
      {NSNumber::numberWithDouble(NAN), NSNumber::numberWithDouble(NAN), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a->isEqual(c.b.get()), c.equal) << c.a->description() << " vs " << c.b->description();
    // Asked both ways round, because the two sides may be of different kinds and take different
    // branches in `compare`.
    EXPECT_EQ(c.b->isEqual(c.a.get()), c.equal);
    if (c.equal) {
      // The hash is checked only for equal pairs; unequal numbers are free to collide.
      EXPECT_EQ(c.a->hash(), c.b->hash()) << c.a->description();
    }
  }
  // A string is not a number, even when its text reads the same.
  EXPECT_FALSE(NSNumber::numberWithInt(1)->isEqual("1"_ns.get()));
}

TEST(NSNumberTest, OrdersAcrossTypes) {
  // A negative signed number against an unsigned zero: comparing raw bits would reverse the
  // answer.
  EXPECT_EQ(NSNumber::numberWithInt(-1)->compare(NSNumber::numberWithUnsignedInt(0).get()), NSOrderedAscending);
  EXPECT_EQ(NSNumber::numberWithDouble(2.5)->compare(NSNumber::numberWithInt(2).get()), NSOrderedDescending);
  EXPECT_EQ(NSNumber::numberWithUnsignedLongLong(~0ULL)->compare(NSNumber::numberWithLongLong(1).get()),
            NSOrderedDescending);
}

TEST(NSNumberTest, ConversionsTruncateAndNeverOverflowIntoGarbage) {
  auto number = NSNumber::numberWithDouble(-3.9);
  // Conversion cuts towards zero, so -3.9 gives -3 and not -4.
  EXPECT_EQ(number->intValue(), -3);
  EXPECT_FLOAT_EQ(number->floatValue(), -3.9f);
  EXPECT_TRUE(number->boolValue());
  // Out of range for an int, so the result stops at the limit.
  EXPECT_EQ(NSNumber::numberWithDouble(1e20)->intValue(), std::numeric_limits<int>::max());
  EXPECT_EQ(NSNumber::numberWithDouble(NAN)->longLongValue(), 0);
  // Integers wrap where floats are limited: 300 - 256 = 44.
  EXPECT_EQ(NSNumber::numberWithInt(300)->unsignedCharValue(), 44);
  EXPECT_EQ(NSNumber::numberWithBool(true)->doubleValue(), 1.0);
  EXPECT_EQ(NSNumber::numberWithFloat(2.5f)->stringValue()->utf8(), "2.5");
  int32_t out = 0;
  EXPECT_TRUE(NSNumber::numberWithDouble(7.8)->getValueAs('i', &out));
  EXPECT_EQ(out, 7);
  // '@' is the code for an object, not a scalar, so the conversion is refused.
  EXPECT_FALSE(NSNumber::numberWithDouble(7.8)->getValueAs('@', &out));
}

}  // namespace
