#pragma once
// Bytes that grow and change in place.

#include "platform/foundation/NSData.h"

class NSMutableData : public NSData {
  BOPBOP_CLASS(NSMutableData, NSData)

  NSMutableData() = default;
  explicit NSMutableData(std::vector<uint8_t> bytes) : NSData(std::move(bytes)) {}
  static Ref<NSMutableData> data();
  static Ref<NSMutableData> dataWithLength(NSUInteger length);  // zero-filled

  void* mutableBytes() noexcept { return bytes_.data(); }
  void appendBytes(const void* bytes, NSUInteger length);
  void appendData(const Ref<NSData>& other);
  void setLength(NSUInteger length);  // new bytes are zero
  void increaseLengthBy(NSUInteger extra) { setLength(length() + extra); }
  void replaceBytesInRange(NSRange range, const void* bytes);  // range.length bytes, within the data
  void setData(const Ref<NSData>& other);

  id copy() const override;
};
