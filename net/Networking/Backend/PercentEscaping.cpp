/*
 * Escapes text byte by byte with the help of two tables, built at compile time, that say which
 * bytes stay as they are. Both public functions share one loop and differ only in their table.
 */
#include "net/Networking/Backend/PercentEscaping.h"

#include <array>

namespace {

using Kept = std::array<bool, 256>;

constexpr Kept keptSet(std::string_view punctuation) {
  Kept kept{};
  for (int c = 0; c < 256; ++c) {
    kept[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  for (char c : punctuation) kept[static_cast<unsigned char>(c)] = true;
  return kept;
}

constexpr Kept kURLKept = keptSet("!$'()*,-.;@_~");
constexpr Kept kParameterKept = keptSet("-._~");

std::string escaped(std::string_view text, const Kept& kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  // Three characters for each byte is the worst case, so appending does not have to reallocate.
  result.reserve(text.size() * 3);
  for (char c : text) {
    // A plain char can be negative from 0x80 up; the cast keeps the index within 0 to 255.
    auto byte = static_cast<unsigned char>(c);
    if (kept[byte]) {
      result += c;
    } else {
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 0xF];
    }
  }
  return result;
}

}  // namespace

std::string encodedURLString(std::string_view text) { return escaped(text, kURLKept); }

std::string encodedURLParameterString(std::string_view text) { return escaped(text, kParameterKept); }
