#pragma once
// One frame read back from a renderbuffer: RGBA bytes as the framebuffer holds them, top row
// first, rows packed (4 × width bytes each). This is what a screenshot writer encodes.

#include <cstddef>
#include <cstdint>
#include <vector>

struct GLFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;

  bool empty() const noexcept { return rgba.empty(); }
  size_t rowBytes() const noexcept { return size_t(width) * 4; }
  // The four bytes of the pixel at (x, y), y counted from the top.
  const uint8_t* pixel(int32_t x, int32_t y) const noexcept { return &rgba[size_t(y) * rowBytes() + size_t(x) * 4]; }
};
