#pragma once
// The keyed coding interface that archivable classes talk to (see NSCoding.h). An encoding coder
// ignores the decode calls and a decoding one the encode calls. A decode of a missing key answers
// nil, NO or 0; a value of the wrong kind fails the whole decode.

#include <cstdint>
#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSError.h"
#include "platform/runtime/NSObject.h"


class NSCoder : public NSObject {
  BOPBOP_CLASS(NSCoder, NSObject)

  // ---- encoding
  virtual void encodeObjectForKey(const id& object, std::string_view key);
  virtual void encodeBoolForKey(bool value, std::string_view key);
  virtual void encodeInt64ForKey(int64_t value, std::string_view key);
  virtual void encodeDoubleForKey(double value, std::string_view key);
  virtual void encodeFloatForKey(float value, std::string_view key);
  virtual void encodeBytesLengthForKey(const uint8_t* bytes, NSUInteger length, std::string_view key);
  void encodeIntForKey(int value, std::string_view key) { encodeInt64ForKey(value, key); }
  void encodeInt32ForKey(int32_t value, std::string_view key) { encodeInt64ForKey(value, key); }
  void encodeIntegerForKey(NSInteger value, std::string_view key) { encodeInt64ForKey(value, key); }

  // ---- decoding
  virtual bool containsValueForKey(std::string_view key);
  virtual id decodeObjectForKey(std::string_view key);
  virtual bool decodeBoolForKey(std::string_view key);
  virtual int64_t decodeInt64ForKey(std::string_view key);
  virtual double decodeDoubleForKey(std::string_view key);
  virtual float decodeFloatForKey(std::string_view key);
  // The bytes stay owned by the coder; null with length 0 when the key is missing.
  virtual const uint8_t* decodeBytesForKeyReturnedLength(std::string_view key, NSUInteger* length);
  // A value beyond 32 bits fails the decode.
  int32_t decodeInt32ForKey(std::string_view key);
  int decodeIntForKey(std::string_view key) { return decodeInt32ForKey(key); }
  NSInteger decodeIntegerForKey(std::string_view key) { return NSInteger(decodeInt64ForKey(key)); }
  // The object when it is a T (or nil); another class fails the decode.
  template <class T>
  Ref<T> decodeObjectOfClassForKey(std::string_view key) {
    id object = decodeObjectForKey(key);
    Ref<T> typed = castRef<T>(object);
    if (object && !typed) failWithError(wrongClassError(key, T::kClassName));
    return typed;
  }

  // ---- failure: the first error wins; once failed, decodes answer nil and 0
  virtual void failWithError(const Ref<NSError>& error);
  const Ref<NSError>& error() const noexcept { return error_; }

 private:
  static Ref<NSError> wrongClassError(std::string_view key, const char* expected);

  Ref<NSError> error_;
};
