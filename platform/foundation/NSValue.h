#pragma once
// The bytes of a structure (or a pointer) with its type encoding, as key-value coding and
// collections carry them: NSValue::valueWithValue(vec3_s{1, 2, 3}) is a "{vec3_s=fff}".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"
#include "platform/runtime/TypeCode.h"

class NSValue : public NSObject {
  BOPBOP_CLASS(NSValue, NSObject)

  // Copies as many bytes as the encoding says.
  NSValue(const void* bytes, std::string encoding);
  static Ref<NSValue> valueWithBytesObjCType(const void* bytes, const char* encoding);
  template <class T>
  static Ref<NSValue> valueWithValue(const T& value) {
    return makeRef<NSValue>(&value, TypeCode<T>::encoding());
  }
  static Ref<NSValue> valueWithRange(NSRange range) { return valueWithValue(range); }

  const char* objCType() const noexcept { return encoding_.c_str(); }
  const std::string& encoding() const noexcept { return encoding_; }
  const void* bytes() const noexcept { return bytes_.data(); }
  void getValue(void* buffer) const;
  // The value as a T, when the encodings agree.
  template <class T>
  bool getValue(T* out) const {
    if (encoding_ != TypeCode<T>::encoding()) return false;
    getValue(static_cast<void*>(out));
    return true;
  }
  NSRange rangeValue() const;

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override;
  // The fields in braces, "{1, 2.5, {3, 4}}", or the bytes in hex for other encodings.
  std::string description() const override;
  id copy() const override { return id(const_cast<NSValue*>(this)); }

 private:
  std::string encoding_;
  std::vector<uint8_t> bytes_;
};
