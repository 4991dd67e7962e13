/*
 * Checks, counts, decodes and encodes UTF-8 held in plain byte strings. Only isValid checks its
 * input; utf16Length and next rely on well-formed text, so unchecked bytes go through isValid
 * first. next advances the caller's offset as it decodes, and append is its inverse, turning one
 * code point back into bytes.
 */
#include "platform/foundation/Utf8.h"

namespace utf8 {

bool isValid(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    char32_t minimum;
    char32_t value;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, minimum = 0x80, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, minimum = 0x800, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, minimum = 0x10000, value = lead & 0x07;
    } else {
      return false;
    }
    // The last follow byte sits at i + extra, so a sequence cut off by the end of the text fails
    // before that byte is read.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char follow = static_cast<unsigned char>(text[i + k]);
      if ((follow & 0xC0) != 0x80) return false;
      value = (value << 6) | (follow & 0x3F);
    }
    // The bit patterns alone admit overlong forms: C0 80 decodes to 0, under the two-byte minimum
    // of 0x80, and is refused here.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

size_t utf16Length(std::string_view text) {
  size_t length = 0;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++length;  // a lead byte starts a character
    if ((byte & 0xF8) == 0xF0) ++length;  // four-byte characters take a surrogate pair
  }
  return length;
}

char32_t next(std::string_view text, size_t& offset) {
  unsigned char lead = static_cast<unsigned char>(text[offset++]);
  if (lead < 0x80) return lead;
  size_t extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 3;
  // The mask shrinks with the length: 0x1F, 0x0F or 0x07 for one, two or three follow bytes.
  char32_t value = lead & (0x3F >> extra);
  for (size_t k = 0; k < extra && offset < text.size(); ++k) {
    value = (value << 6) | (static_cast<unsigned char>(text[offset++]) & 0x3F);
  }
  return value;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC takes this branch and becomes E2 82 AC.
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace utf8
