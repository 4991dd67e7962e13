#pragma once
// How a binary property list ("bplist00") lays out its parts: the header, the objects (a marker
// byte, kind in the high nibble), the offset table and the 32-byte trailer. Shared by the guard
// that checks the bytes and the reader that reads them afterwards.

#include <cstddef>
#include <cstdint>

namespace binary_property_list {

inline constexpr size_t kHeaderLength = 8;
inline constexpr size_t kTrailerLength = 32;

// The high nibble of an object's marker.
enum Kind : uint8_t {
  kSimple = 0x0,  // low nibble: 8 false, 9 true
  kInteger = 0x1,
  kReal = 0x2,
  kDate = 0x3,
  kData = 0x4,
  kASCIIString = 0x5,
  kUTF16String = 0x6,
  kUID = 0x8,
  kArray = 0xA,
  kSet = 0xC,
  kDictionary = 0xD,
};

// A low nibble of 15 says the length follows as an integer object.
inline constexpr uint8_t kLengthFollows = 0x0F;

inline uint64_t readBigEndian(const uint8_t* bytes, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

// A UID's value as libplist reads it: one to sixteen bytes, of which at most the last eight count.
inline uint64_t uidValue(const uint8_t* bytes, size_t width) {
  return width > 8 ? readBigEndian(bytes + width - 8, 8) : readBigEndian(bytes, width);
}

struct Trailer {
  size_t offsetWidth = 0;
  size_t refWidth = 0;
  uint64_t count = 0;
  uint64_t top = 0;
  uint64_t tableStart = 0;
};

// The trailer's fields, unchecked; the list must be at least kTrailerLength long.
inline Trailer readTrailer(const uint8_t* bytes, size_t length) {
  const uint8_t* trailer = bytes + length - kTrailerLength;
  return {trailer[6], trailer[7], readBigEndian(trailer + 8, 8), readBigEndian(trailer + 16, 8),
          readBigEndian(trailer + 24, 8)};
}

inline uint64_t objectOffset(const uint8_t* bytes, const Trailer& trailer, uint64_t object) {
  return readBigEndian(bytes + trailer.tableStart + object * trailer.offsetWidth, trailer.offsetWidth);
}

// The length that follows a marker with kLengthFollows: an integer object of one to eight bytes
// that ends before `end`. False when there is none.
inline bool readLength(const uint8_t* bytes, uint64_t end, uint64_t& position, uint64_t& items) {
  if (position >= end) return false;
  const uint8_t marker = bytes[position];
  if ((marker >> 4) != kInteger || (marker & 0x0F) > 3) return false;
  const size_t width = size_t(1) << (marker & 0x0F);
  if (width > end - position - 1) return false;
  items = readBigEndian(bytes + position + 1, width);
  position += 1 + width;
  return true;
}

}  // namespace binary_property_list
