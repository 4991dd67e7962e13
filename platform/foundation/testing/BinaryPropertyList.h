#pragma once
// For tests: a binary property list laid out by hand, as writers other than ours may lay one out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The objects in order (each already encoded, its references `refWidth` bytes wide), `gap`, a
// table of `offsetWidth`-byte offsets and the trailer; object `top` is the root.
inline std::string binaryPlist(const std::vector<std::string>& objects, size_t top = 0, size_t refWidth = 1,
                               size_t offsetWidth = 4, const std::string& gap = {}) {
  std::string out = "bplist00";
  std::vector<size_t> offsets;
  for (const auto& object : objects) {
    offsets.push_back(out.size());
    out += object;
  }
  out += gap;
  size_t table = out.size();
  for (size_t offset : offsets) {
    for (size_t i = offsetWidth; i-- > 0;) out += char((offset >> (8 * i)) & 0xFF);
  }
  std::string trailer(32, '\0');
  trailer[6] = char(offsetWidth);
  trailer[7] = char(refWidth);
  auto put64 = [&](size_t at, uint64_t value) {
    for (int i = 7; i >= 0; --i, value >>= 8) trailer[at + i] = char(value & 0xFF);
  };
  put64(8, objects.size());
  put64(16, top);
  put64(24, table);
  return out + trailer;
}
