#pragma once
// For tests that compare pictures with a golden image: how much of a picture differs.

#include <cstdint>
#include <cstdlib>
#include <vector>

// The share of RGBA pixels (of `pixels`) whose colour channels differ by more than `tolerance`
// between the two buffers; pixels that only one buffer holds count as differing.
inline double differingShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t pixels,
                             int tolerance = 2) {
  size_t same = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    bool differs = false;
    for (size_t c = 0; c < 3; ++c) differs = differs || std::abs(int(a[i + c]) - int(b[i + c])) > tolerance;
    same += !differs;
  }
  return pixels ? double(pixels - same) / double(pixels) : 0.0;
}
