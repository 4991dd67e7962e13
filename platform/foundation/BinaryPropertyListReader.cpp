/*
 * Finds an object through the offset table, splits its marker into kind and low nibble, and points
 * at the payload in the caller's bytes. Strings are then taken from that object: ASCII as a view
 * of the same bytes, UTF-16 converted into a cache. No bounds are checked here, as the bytes were
 * checked beforehand.
 */
#include "platform/foundation/BinaryPropertyListReader.h"

#include <cstring>

using namespace binary_property_list;

namespace {

// libplist's conversion, faults and all: a lone trail surrogate is dropped, a second lead drops
// both, and a lead waits past other characters for its trail.
std::string utf8FromUTF16(const uint8_t* units, uint64_t count) {
  std::string out;
  // Three bytes per unit is the most needed: a single unit gives up to three, a surrogate pair
  // four for two units.
  out.reserve(count * 3);
  bool leadRead = false;
  uint32_t pending = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t unit = uint32_t(readBigEndian(units + 2 * i, 2));
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // D83D DE00 shows the sum: the lead gives 0x10000 + (0x3D << 10) = 0x1F400, the trail adds
      // 0x200, and 0x1F600 is written as F0 9F 98 80.
      if (!leadRead) pending = 0x10000 + ((unit & 0x3FF) << 10);
      leadRead = !leadRead;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!leadRead) continue;
      leadRead = false;
      const uint32_t code = pending | (unit & 0x3FF);
      out += char(0xF0 + ((code >> 18) & 0x7));
      out += char(0x80 + ((code >> 12) & 0x3F));
      out += char(0x80 + ((code >> 6) & 0x3F));
      out += char(0x80 + (code & 0x3F));
    } else if (unit >= 0x800) {
      out += char(0xE0 + ((unit >> 12) & 0xF));
      out += char(0x80 + ((unit >> 6) & 0x3F));
      out += char(0x80 + (unit & 0x3F));
    } else if (unit >= 0x80) {
      out += char(0xC0 + ((unit >> 6) & 0x1F));
      out += char(0x80 + (unit & 0x3F));
    } else {
      out += char(unit);
    }
  }
  return out;
}

}  // namespace

BinaryPropertyListReader::BinaryPropertyListReader(const uint8_t* bytes, size_t length)
    : bytes_(bytes), trailer_(readTrailer(bytes, length)) {}

BinaryPropertyListReader::Object BinaryPropertyListReader::object(uint64_t index) const {
  uint64_t position = objectOffset(bytes_, trailer_, index);
  const uint8_t marker = bytes_[position++];
  Object object{uint8_t(marker >> 4), uint8_t(marker & 0x0F), nullptr, 0};
  object.items = object.low;
  const bool counted = object.kind == kData || object.kind == kASCIIString || object.kind == kUTF16String ||
                       object.kind == kArray || object.kind == kSet || object.kind == kDictionary;
  // The guard has checked that the length is there.
  if (counted && object.low == kLengthFollows) readLength(bytes_, trailer_.tableStart, position, object.items);
  object.payload = bytes_ + position;
  return object;
}

std::string_view BinaryPropertyListReader::string(uint64_t index, const Object& object) const {
  const char* text = reinterpret_cast<const char*>(object.payload);
  // The text has no terminator of its own, so the search for a NUL must stop at the object's
  // length.
  if (object.kind == kASCIIString) return {text, strnlen(text, object.items)};
  auto found = converted_.find(index);
  // Map entries stay in place when the map grows, so views returned earlier remain valid as long
  // as the reader lives.
  if (found == converted_.end()) found = converted_.emplace(index, utf8FromUTF16(object.payload, object.items)).first;
  return found->second;
}
