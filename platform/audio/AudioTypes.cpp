/*
 * Renders codes as log text: -39 starts with byte 0xff, so it prints in decimal.
 */
#include "platform/audio/AudioTypes.h"

std::string fourCharText(uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((code >> shift) & 0xff);
    if (c < 0x20 || c > 0x7e) return std::to_string(int32_t(code));
    text += c;
  }
  return text;
}
