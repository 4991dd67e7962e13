/*
 * Implements byte storage on a vector that each object owns, so the factories and subranges copy
 * their input. Missing input becomes empty data, and ranges are cut to what exists. Equality and
 * hash both go by the bytes, which lets equal data serve as the same key.
 */
#include "platform/foundation/NSData.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/foundation/NSMutableData.h"
#include "platform/runtime/ClassBuilder.h"

Ref<NSData> NSData::data() { return makeRef<NSData>(); }

Ref<NSData> NSData::dataWithBytes(const void* bytes, NSUInteger length) {
  auto* start = static_cast<const uint8_t*>(bytes);
  // Null bytes give empty data whatever the length says.
  return makeRef<NSData>(bytes ? std::vector<uint8_t>(start, start + length) : std::vector<uint8_t>());
}

Ref<NSData> NSData::dataWithData(const Ref<NSData>& other) {
  return makeRef<NSData>(other ? other->bytes_ : std::vector<uint8_t>());
}

void NSData::getBytes(void* buffer, NSUInteger length) const {
  // Empty data may have a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes_.empty()) std::memcpy(buffer, bytes_.data(), std::min<size_t>(length, bytes_.size()));
}

Ref<NSData> NSData::subdataWithRange(NSRange range) const {
  size_t start = std::min<size_t>(range.location, bytes_.size());
  // Clamping against the bytes left avoids adding location and length, which could overflow. With
  // 7 bytes, the range (2, 100) gives start 2 and end 2 + 5 = 7.
  size_t end = start + std::min<size_t>(range.length, bytes_.size() - start);
  return makeRef<NSData>(std::vector<uint8_t>(bytes_.begin() + ptrdiff_t(start), bytes_.begin() + ptrdiff_t(end)));
}

bool NSData::isEqualToData(const NSData* other) const { return other && other->bytes_ == bytes_; }

bool NSData::isEqual(const NSObject* other) const { return isEqualToData(dynamic_cast<const NSData*>(other)); }

size_t NSData::hash() const {
  return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
}

std::string NSData::description() const {
  static const char kHex[] = "0123456789abcdef";
  std::string text = "<";
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // A space goes before bytes 4, 8 and so on, but not before the first.
    if (i && i % 4 == 0) text += ' ';
    text += kHex[bytes_[i] >> 4];
    text += kHex[bytes_[i] & 15];
  }
  return text + ">";
}

id NSData::copy() const {
  // Only a plain NSData can share itself as its copy; an object of a derived class gets a new
  // NSData with its own bytes.
  if (objectClass() == NSData::staticClass()) return id(const_cast<NSData*>(this));
  return makeRef<NSData>(bytes_);
}

id NSData::mutableCopy() const { return makeRef<NSMutableData>(bytes_); }

BOPBOP_REGISTER(NSData) {
  cls.classMethod<&NSData::data>("data");
  cls.classMethod<&NSData::dataWithData>("dataWithData:");
  cls.method<&NSData::length>("length");
  cls.method<&NSData::subdataWithRange>("subdataWithRange:");
}
