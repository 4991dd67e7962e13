/*
 * Edits the byte vector inherited from NSData, by appending, resizing, overwriting or replacing it
 * whole. Null sources are accepted: appends and overwrites ignore them, while setData treats one
 * as empty data.
 */
#include "platform/foundation/NSMutableData.h"

#include <cstring>

#include "platform/runtime/ClassBuilder.h"

Ref<NSMutableData> NSMutableData::data() { return makeRef<NSMutableData>(); }

Ref<NSMutableData> NSMutableData::dataWithLength(NSUInteger length) {
  return makeRef<NSMutableData>(std::vector<uint8_t>(length, 0));
}

void NSMutableData::appendBytes(const void* bytes, NSUInteger length) {
  if (!bytes || !length) return;
  auto* start = static_cast<const uint8_t*>(bytes);
  bytes_.insert(bytes_.end(), start, start + length);
}

void NSMutableData::appendData(const Ref<NSData>& other) {
  if (other) appendBytes(other->bytes(), other->length());
}

// A shorter length drops bytes from the end.
void NSMutableData::setLength(NSUInteger length) { bytes_.resize(length, 0); }

void NSMutableData::replaceBytesInRange(NSRange range, const void* bytes) {
  // Subtracting instead of adding location and length avoids overflow. With 10 bytes, location 8
  // allows length 2 but rejects 3, and a rejected range writes nothing.
  if (!bytes || range.location > bytes_.size() || range.length > bytes_.size() - range.location) return;
  std::memcpy(bytes_.data() + range.location, bytes, range.length);
}

void NSMutableData::setData(const Ref<NSData>& other) { bytes_ = other ? other->byteVector() : std::vector<uint8_t>(); }

// The copy is an NSData, so it offers no way to edit its bytes.
id NSMutableData::copy() const { return makeRef<NSData>(bytes_); }

BOPBOP_REGISTER(NSMutableData) {
  cls.classMethod<&NSMutableData::data>("data");
  cls.classMethod<&NSMutableData::dataWithLength>("dataWithLength:");
  cls.method<&NSMutableData::appendData>("appendData:");
  cls.method<&NSMutableData::setLength>("setLength:");
}
