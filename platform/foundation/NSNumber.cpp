/*
 * Boxes a scalar as one of three kinds, signed, unsigned or floating, in a union, next to the type
 * code it came from. The factories widen to 64 bits and pick the kind; the readers switch on the
 * kind and narrow again. Comparison, equality and hashing work on the numeric value and ignore the
 * type code, and they must change together, since equal numbers have to hash alike. The type code
 * matters for the text of a float and for what `objCType` reports.
 */
#include "platform/foundation/NSNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/SaturatingCast.h"
#include "platform/runtime/SlotBytes.h"

// `code_` is two zeroed chars, so setting the first leaves a terminated C string for `objCType`.
// The casts in the factories choose between these overloads and thereby the kind.
NSNumber::NSNumber(char code, int64_t value) : kind_(Kind::Signed), signed_(value) { code_[0] = code; }
NSNumber::NSNumber(char code, uint64_t value) : kind_(Kind::Unsigned), unsigned_(value) { code_[0] = code; }
NSNumber::NSNumber(char code, double value) : kind_(Kind::Floating), floating_(value) { code_[0] = code; }

Ref<NSNumber> NSNumber::numberWithBool(bool value) { return Ref<NSNumber>(new NSNumber('B', int64_t(value))); }
// Plain `char` is unsigned on some platforms. Going through `signed char` makes the byte 0xFF box
// as -1 everywhere.
Ref<NSNumber> NSNumber::numberWithChar(char value) {
  return Ref<NSNumber>(new NSNumber('c', int64_t(static_cast<signed char>(value))));
}
Ref<NSNumber> NSNumber::numberWithUnsignedChar(unsigned char value) {
  return Ref<NSNumber>(new NSNumber('C', uint64_t(value)));
}
Ref<NSNumber> NSNumber::numberWithShort(short value) { return Ref<NSNumber>(new NSNumber('s', int64_t(value))); }
Ref<NSNumber> NSNumber::numberWithUnsignedShort(unsigned short value) {
  return Ref<NSNumber>(new NSNumber('S', uint64_t(value)));
}
Ref<NSNumber> NSNumber::numberWithInt(int value) { return Ref<NSNumber>(new NSNumber('i', int64_t(value))); }
Ref<NSNumber> NSNumber::numberWithUnsignedInt(unsigned value) {
  return Ref<NSNumber>(new NSNumber('I', uint64_t(value)));
}
// A `long` is labelled 'q', like a `long long`, so its code does not tell the two apart.
Ref<NSNumber> NSNumber::numberWithLong(long value) { return Ref<NSNumber>(new NSNumber('q', int64_t(value))); }
Ref<NSNumber> NSNumber::numberWithUnsignedLong(unsigned long value) {
  return Ref<NSNumber>(new NSNumber('Q', uint64_t(value)));
}
Ref<NSNumber> NSNumber::numberWithLongLong(long long value) { return Ref<NSNumber>(new NSNumber('q', int64_t(value))); }
Ref<NSNumber> NSNumber::numberWithUnsignedLongLong(unsigned long long value) {
  return Ref<NSNumber>(new NSNumber('Q', uint64_t(value)));
}
Ref<NSNumber> NSNumber::numberWithFloat(float value) { return Ref<NSNumber>(new NSNumber('f', double(value))); }
Ref<NSNumber> NSNumber::numberWithDouble(double value) { return Ref<NSNumber>(new NSNumber('d', value)); }

// The type code fixes how many bytes are read, so `bytes` must hold at least that many. A code
// outside this list gives nil.
Ref<NSNumber> NSNumber::numberWithBytes(const void* bytes, char typeCode) {
  switch (typeCode) {
    case 'B': return numberWithBool(readSlot<bool>(bytes));
    case 'c': return Ref<NSNumber>(new NSNumber('c', int64_t(readSlot<int8_t>(bytes))));
    case 'C': return numberWithUnsignedChar(readSlot<uint8_t>(bytes));
    case 's': return numberWithShort(readSlot<int16_t>(bytes));
    case 'S': return numberWithUnsignedShort(readSlot<uint16_t>(bytes));
    case 'i': return numberWithInt(readSlot<int32_t>(bytes));
    case 'I': return numberWithUnsignedInt(readSlot<uint32_t>(bytes));
    // 'l' and 'L' are 32 bits wide here. They are built directly because `numberWithLong` would
    // label the result 'q' and lose the code.
    case 'l': return Ref<NSNumber>(new NSNumber('l', int64_t(readSlot<int32_t>(bytes))));
    case 'L': return Ref<NSNumber>(new NSNumber('L', uint64_t(readSlot<uint32_t>(bytes))));
    case 'q': return numberWithLongLong(readSlot<int64_t>(bytes));
    case 'Q': return numberWithUnsignedLongLong(readSlot<uint64_t>(bytes));
    case 'f': return numberWithFloat(readSlot<float>(bytes));
    case 'd': return numberWithDouble(readSlot<double>(bytes));
    default: return nullptr;
  }
}

// ---- reading ----------------------------------------------------------------------------------

long long NSNumber::longLongValue() const {
  switch (kind_) {
    case Kind::Signed: return signed_;
    // Values above the signed maximum wrap: 18446744073709551615 reads as -1.
    case Kind::Unsigned: return static_cast<long long>(unsigned_);
    case Kind::Floating: return saturatingCast<long long>(floating_);
  }
  return 0;
}

unsigned long long NSNumber::unsignedLongLongValue() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<unsigned long long>(signed_);
    case Kind::Unsigned: return unsigned_;
    case Kind::Floating:
      // Negative floats pass through the signed type so that they wrap as integers do: -1.0
      // becomes -1 and then 18446744073709551615, the same as a boxed int -1.
      return floating_ < 0 ? static_cast<unsigned long long>(saturatingCast<long long>(floating_))
                           : saturatingCast<unsigned long long>(floating_);
  }
  return 0;
}

double NSNumber::doubleValue() const {
  switch (kind_) {
    case Kind::Signed: return double(signed_);
    case Kind::Unsigned: return double(unsigned_);
    case Kind::Floating: return floating_;
  }
  return 0;
}

// Signed numbers are tested through `unsigned_` as well: both members share the same 64 bits, and
// these are all zero only for 0. NaN counts as true, since it differs from 0.
bool NSNumber::boolValue() const { return kind_ == Kind::Floating ? floating_ != 0 : unsigned_ != 0; }
char NSNumber::charValue() const { return static_cast<char>(longLongValue()); }
// Integers keep their low bits when narrowed, so 300 reads as 44 (300 - 256).
unsigned char NSNumber::unsignedCharValue() const { return static_cast<unsigned char>(unsignedLongLongValue()); }
short NSNumber::shortValue() const { return static_cast<short>(longLongValue()); }
unsigned short NSNumber::unsignedShortValue() const { return static_cast<unsigned short>(unsignedLongLongValue()); }
int NSNumber::intValue() const {
  // Floats are limited straight to the int range. By way of `long long`, 1e20 would first become
  // the 64-bit maximum, whose low 32 bits read as -1.
  return kind_ == Kind::Floating ? saturatingCast<int>(floating_) : static_cast<int>(longLongValue());
}
unsigned NSNumber::unsignedIntValue() const {
  // Floats from 0 up stop at the unsigned maximum, while negative ones take the wrapping route:
  // -1.0 gives 4294967295.
  return kind_ == Kind::Floating && floating_ >= 0 ? saturatingCast<unsigned>(floating_)
                                                   : static_cast<unsigned>(unsignedLongLongValue());
}
long NSNumber::longValue() const { return static_cast<long>(longLongValue()); }
unsigned long NSNumber::unsignedLongValue() const { return static_cast<unsigned long>(unsignedLongLongValue()); }
float NSNumber::floatValue() const { return float(doubleValue()); }

Ref<NSString> NSNumber::stringValue() const { return makeRef<NSString>(description()); }

// The caller's buffer must have room for the type named by `typeCode`. When the answer is false,
// nothing has been written.
bool NSNumber::getValueAs(char typeCode, void* bytes) const {
  switch (typeCode) {
    case 'B': writeSlot(bytes, boolValue()); return true;
    case 'c':
      // Here a float is limited to the target range while an integer is cut to its low byte: 300.0
      // writes 127, the integer 300 writes 44.
      writeSlot(bytes, static_cast<int8_t>(kind_ == Kind::Floating ? saturatingCast<int8_t>(floating_) : longLongValue()));
      return true;
    case 'C': writeSlot(bytes, unsignedCharValue()); return true;
    case 's': writeSlot(bytes, shortValue()); return true;
    case 'S': writeSlot(bytes, unsignedShortValue()); return true;
    case 'i':
    // Both codes write four bytes, matching the width `numberWithBytes` reads for them.
    case 'l': writeSlot(bytes, int32_t(intValue())); return true;
    case 'I':
    case 'L': writeSlot(bytes, uint32_t(unsignedIntValue())); return true;
    case 'q': writeSlot(bytes, int64_t(longLongValue())); return true;
    case 'Q': writeSlot(bytes, uint64_t(unsignedLongLongValue())); return true;
    case 'f': writeSlot(bytes, floatValue()); return true;
    case 'd': writeSlot(bytes, doubleValue()); return true;
    default: return false;
  }
}

// ---- comparing --------------------------------------------------------------------------------

NSComparisonResult NSNumber::compare(const NSNumber* other) const {
  // Nil sorts before every number.
  if (!other) return NSOrderedDescending;
  auto order = [](auto a, auto b) { return a < b ? NSOrderedAscending : b < a ? NSOrderedDescending : NSOrderedSame; };
  if (kind_ == Kind::Floating || other->kind_ == Kind::Floating) {
    // long double holds every 64-bit integer exactly, so mixed comparisons are exact.
    auto wide = [](const NSNumber* n) -> long double {
      return n->kind_ == Kind::Floating ? n->floating_
             : n->kind_ == Kind::Signed ? (long double)n->signed_
                                        : (long double)n->unsigned_;
    };
    long double a = wide(this);
    long double b = wide(other);
    // NaN is treated as equal to itself and below every other number. With plain `<`, it would
    // come out the same as anything it was compared with.
    if (std::isnan(a) || std::isnan(b))
      return std::isnan(a) ? (std::isnan(b) ? NSOrderedSame : NSOrderedAscending) : NSOrderedDescending;
    return order(a, b);
  }
  // Signs are settled before the bits are compared. Read as unsigned, -1 would be the largest
  // 64-bit value and sort above everything.
  if (kind_ == Kind::Signed && signed_ < 0) {
    return other->kind_ == Kind::Signed ? order(signed_, other->signed_) : NSOrderedAscending;
  }
  if (other->kind_ == Kind::Signed && other->signed_ < 0) return NSOrderedDescending;
  // Neither side is negative here, so `unsigned_` reads the right value even for a number stored
  // as signed.
  return order(unsigned_, other->unsigned_);
}

bool NSNumber::isEqualToNumber(const NSNumber* other) const { return other && compare(other) == NSOrderedSame; }

// The cast gives null for nil and for objects of other classes, and `isEqualToNumber` answers
// false for null.
bool NSNumber::isEqual(const NSObject* other) const { return isEqualToNumber(dynamic_cast<const NSNumber*>(other)); }

size_t NSNumber::hash() const {
  // Equal numbers hash alike whatever their type: integral values hash as integers.
  if (kind_ == Kind::Signed) return std::hash<int64_t>()(signed_);
  if (kind_ == Kind::Unsigned) return std::hash<uint64_t>()(unsigned_);
  // All NaNs compare equal whatever their bits, so they need one common hash.
  if (std::isnan(floating_)) return 0x7ff8;
  if (std::trunc(floating_) == floating_) {
    // The bounds are -2^63 and 2^63. The upper one is excluded because 2^63 does not fit an
    // `int64_t`; it falls to the unsigned case below. -0.0 becomes integer 0 here and so hashes
    // like 0.
    if (floating_ >= -9223372036854775808.0 && floating_ < 9223372036854775808.0) {
      return std::hash<int64_t>()(static_cast<int64_t>(floating_));
    }
    if (floating_ >= 0 && floating_ < 18446744073709551616.0)
      return std::hash<uint64_t>()(static_cast<uint64_t>(floating_));
  }
  // Left for fractions, infinities and whole values beyond both integer ranges, which no boxed
  // integer can equal.
  return std::hash<double>()(floating_);
}

std::string NSNumber::description() const {
  char text[64];
  switch (kind_) {
    case Kind::Signed: return std::to_string(signed_);
    case Kind::Unsigned: return std::to_string(unsigned_);
    case Kind::Floating: {
      // `to_chars` gives the shortest text that reads back as the same value of its type. A boxed
      // 0.1f prints "0.1" as a float, but would print 0.10000000149011612 as a double.
      auto result = code_[0] == 'f' ? std::to_chars(text, text + sizeof text, float(floating_))
                                    : std::to_chars(text, text + sizeof text, floating_);
      // `to_chars` writes no terminator, so the end comes from `result.ptr`.
      return std::string(text, result.ptr);
    }
  }
  return {};
}

// Only the methods listed here get a name in this block. Adding a C++ method to the class does not
// by itself make it callable by name.
BOPBOP_REGISTER(NSNumber) {
  cls.classMethod<&NSNumber::numberWithBool>("numberWithBool:");
  cls.classMethod<&NSNumber::numberWithInt>("numberWithInt:");
  cls.classMethod<&NSNumber::numberWithInteger>("numberWithInteger:");
  cls.classMethod<&NSNumber::numberWithFloat>("numberWithFloat:");
  cls.classMethod<&NSNumber::numberWithDouble>("numberWithDouble:");
  cls.method<&NSNumber::boolValue>("boolValue");
  cls.method<&NSNumber::intValue>("intValue");
  cls.method<&NSNumber::integerValue>("integerValue");
  cls.method<&NSNumber::longLongValue>("longLongValue");
  cls.method<&NSNumber::floatValue>("floatValue");
  cls.method<&NSNumber::doubleValue>("doubleValue");
  cls.method<&NSNumber::stringValue>("stringValue");
  cls.method<&NSNumber::compare>("compare:");
  cls.method<&NSNumber::isEqualToNumber>("isEqualToNumber:");
}
