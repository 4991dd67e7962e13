#pragma once
// Checks property-list bytes before libplist sees them. libplist parses and frees nested nodes
// recursively and copies a binary object once per reference, so hostile input could overflow its
// stack or make it build an exponential tree; these checks refuse such input in linear time.
//
// Binary: the trailer and offset table lie inside the data, every reference names an object,
// no object contains itself, nesting stays within kMaxDepth, the expanded tree stays
// proportional to the input, and no dictionary key holds U+0000; then, last, what libplist
// itself refuses (null and fill markers, reals of other than four or eight bytes, UIDs past 32
// bits, empty UTF-16 strings) is refused as it would be, so that accepted bytes may also be read
// without libplist (BinaryPropertyListReader). XML: nesting stays within
// kMaxDepth. Nesting counts the containers on a path (arrays, dictionaries, sets, empty ones
// too); exactly kMaxDepth is accepted.

#include <cstddef>
#include <cstdint>
#include <string>

class PropertyListGuard {
 public:
  static constexpr size_t kMaxDepth = 512;

  static bool isBinary(const uint8_t* bytes, size_t length);
  // Empty when the bytes may be handed to libplist, else what is wrong with them.
  static std::string checkBinary(const uint8_t* bytes, size_t length);
  static std::string checkXML(const uint8_t* bytes, size_t length);
};
