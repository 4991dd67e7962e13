#pragma once
// Reads a binary property list straight from its bytes, one object when it is asked for: nothing
// is parsed ahead and no tree is built, so a reader pays only for the objects it looks at. The
// bytes must have passed PropertyListGuard::checkBinary (so every object reachable from the top
// is sound) and must outlive the reader. Values read as libplist 2.2 reads them: an ASCII string
// ends at its first NUL, UTF-16 converts as libplist converts it, a 16-byte integer or UID keeps
// its last eight bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/BinaryPropertyListLayout.h"

class BinaryPropertyListReader {
 public:
  BinaryPropertyListReader(const uint8_t* bytes, size_t length);

  struct Object {
    uint8_t kind = 0;  // binary_property_list::Kind
    uint8_t low = 0;   // the marker's low nibble
    const uint8_t* payload = nullptr;  // after the marker and any length
    uint64_t items = 0;  // bytes of data and ASCII, UTF-16 units, references (a dictionary's entries)
  };

  uint64_t top() const noexcept { return trailer_.top; }
  Object object(uint64_t index) const;
  // The `item`th reference of an array or set; of a dictionary, its keys come first, then its values.
  uint64_t reference(const Object& container, uint64_t item) const {
    return binary_property_list::readBigEndian(container.payload + item * trailer_.refWidth, trailer_.refWidth);
  }
  // A string object's UTF-8 bytes (UTF-16 converted once and kept).
  std::string_view string(uint64_t index, const Object& object) const;

 private:
  const uint8_t* bytes_;
  binary_property_list::Trailer trailer_;
  mutable std::unordered_map<uint64_t, std::string> converted_;
};
