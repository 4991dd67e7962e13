#include "gameplay/BBHAccelerometer.h"

#include <algorithm>

namespace {
int32_t count = 0;
}  // namespace

int32_t BBHAccelerometer::changeDependenceCount(int32_t change) {
  change = std::clamp(change, -1, 1);
  count = std::max(0, count + change);
  return count;
}

int32_t BBHAccelerometer::dependenceCount() { return count; }
