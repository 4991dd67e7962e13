#pragma once
// OpenGL ES 1.1 textures have power-of-two sides: the side that holds a picture of this size.

#include <cstdint>

inline int32_t powerOfTwoAtLeast(int32_t size) {
  int32_t side = 1;
  while (side < size) side *= 2;
  return side;
}
