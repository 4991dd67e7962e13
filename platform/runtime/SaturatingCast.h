#pragma once
// A floating-point value converted to an integer type by truncation toward zero, held inside the
// type's range (NaN is 0). The plain C++ cast of an out-of-range value is undefined.

#include <cmath>
#include <limits>

template <class T>
T saturatingCast(double value) {
  if (std::isnan(value)) return 0;
  if (value <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (value >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}
