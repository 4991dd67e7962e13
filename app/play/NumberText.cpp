#include "app/play/NumberText.h"

#include <cmath>

bool readNumberText(const std::string& text, double low, double high, double& out) {
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (...) {
    return false;  // no number, or out of the double's range
  }
  if (used != text.size() || !std::isfinite(value) || value < low || value > high) return false;
  out = value;
  return true;
}
