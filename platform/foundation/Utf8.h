#pragma once
// UTF-8 walking shared by strings, URLs and formatting: validation, UTF-16 counting, decoding.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValid(std::string_view text);
// UTF-16 code units of valid text: 2 for each character above U+FFFF.
size_t utf16Length(std::string_view text);
// Decodes the character at `offset` of valid text and moves `offset` past it.
char32_t next(std::string_view text, size_t& offset);
void append(std::string& out, char32_t character);

}  // namespace utf8
