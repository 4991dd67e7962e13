/*
 * Holds a byte vector and hands out read access to it, by pointer, by reference or by copying into
 * a caller's buffer. No public method here changes the bytes, while the storage is open to derived
 * classes.
 */
#pragma once
// Immutable bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSData : public NSObject {
  BOPBOP_CLASS(NSData, NSObject)

  NSData() = default;
  // Taken by value and moved, so a caller passing a temporary vector pays for no copy.
  explicit NSData(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  static Ref<NSData> data();
  static Ref<NSData> dataWithBytes(const void* bytes, NSUInteger length);
  static Ref<NSData> dataWithData(const Ref<NSData>& other);

  // Points into this object's storage, so it must not be used after the object is gone.
  const void* bytes() const noexcept { return bytes_.data(); }
  NSUInteger length() const noexcept { return bytes_.size(); }
  const std::vector<uint8_t>& byteVector() const noexcept { return bytes_; }
  void getBytes(void* buffer, NSUInteger length) const;  // at most length() bytes
  Ref<NSData> subdataWithRange(NSRange range) const;     // clamped
  bool isEqualToData(const NSData* other) const;

  bool isEqual(const NSObject* other) const override;
  // Must agree with isEqual: equal bytes give equal hashes.
  size_t hash() const override;
  std::string description() const override;  // <01020304 05>
  id copy() const override;
  id mutableCopy() const override;

 protected:
  std::vector<uint8_t> bytes_;
};
