#pragma once
// A boxed scalar that remembers its type code ("B" for booleans, "i", "q", "f", "d" ...).
// Equality, hashing and ordering are numeric across types, so 1, 1.0 and YES are equal keys.

#include <cstdint>
#include <string>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"
#include "platform/runtime/TypeCode.h"

class NSString;

class NSNumber : public NSObject {
  BOPBOP_CLASS(NSNumber, NSObject)

  static Ref<NSNumber> numberWithBool(bool value);
  static Ref<NSNumber> numberWithChar(char value);
  static Ref<NSNumber> numberWithUnsignedChar(unsigned char value);
  static Ref<NSNumber> numberWithShort(short value);
  static Ref<NSNumber> numberWithUnsignedShort(unsigned short value);
  static Ref<NSNumber> numberWithInt(int value);
  static Ref<NSNumber> numberWithUnsignedInt(unsigned value);
  static Ref<NSNumber> numberWithLong(long value);
  static Ref<NSNumber> numberWithUnsignedLong(unsigned long value);
  static Ref<NSNumber> numberWithLongLong(long long value);
  static Ref<NSNumber> numberWithUnsignedLongLong(unsigned long long value);
  static Ref<NSNumber> numberWithInteger(NSInteger value) { return numberWithLong(value); }
  static Ref<NSNumber> numberWithUnsignedInteger(NSUInteger value) { return numberWithUnsignedLong(value); }
  static Ref<NSNumber> numberWithFloat(float value);
  static Ref<NSNumber> numberWithDouble(double value);
  // Any scalar, keeping its type code.
  template <class T>
  static Ref<NSNumber> numberWithValue(T value);
  // From the bytes of a scalar of that type code; nil for a code that is not a scalar.
  static Ref<NSNumber> numberWithBytes(const void* bytes, char typeCode);

  const char* objCType() const noexcept { return code_; }
  bool isFloatingPoint() const noexcept { return kind_ == Kind::Floating; }

  bool boolValue() const;
  char charValue() const;
  unsigned char unsignedCharValue() const;
  short shortValue() const;
  unsigned short unsignedShortValue() const;
  int intValue() const;
  unsigned unsignedIntValue() const;
  long longValue() const;
  unsigned long unsignedLongValue() const;
  long long longLongValue() const;
  unsigned long long unsignedLongLongValue() const;
  NSInteger integerValue() const { return longValue(); }
  NSUInteger unsignedIntegerValue() const { return unsignedLongValue(); }
  float floatValue() const;
  double doubleValue() const;
  Ref<NSString> stringValue() const;
  // Writes the value converted to the scalar type code; false for a code that is not a scalar.
  bool getValueAs(char typeCode, void* bytes) const;

  NSComparisonResult compare(const NSNumber* other) const;
  bool isEqualToNumber(const NSNumber* other) const;

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override;
  std::string description() const override;
  id copy() const override { return id(const_cast<NSNumber*>(this)); }

 private:
  enum class Kind { Signed, Unsigned, Floating };
  NSNumber(char code, int64_t value);
  NSNumber(char code, uint64_t value);
  NSNumber(char code, double value);

  char code_[2] = {};
  Kind kind_;
  union {
    int64_t signed_;
    uint64_t unsigned_;
    double floating_;
  };
};

template <class T>
Ref<NSNumber> NSNumber::numberWithValue(T value) {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "only scalars are numbers");
  return numberWithBytes(&value, TypeCode<T>::kCode);
}
