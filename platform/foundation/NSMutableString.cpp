/*
 * Edits a string by building the complete new UTF-8 text and handing it to replaceText. Insertion
 * and deletion are special cases of replacing a range, so they share its clamping.
 */
#include "platform/foundation/NSMutableString.h"

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"

Ref<NSMutableString> NSMutableString::stringWithString(const Ref<NSString>& other) {
  return makeRef<NSMutableString>(other ? other->utf8() : std::string());
}

// The joined text is built before the old one is replaced, so the argument may view this string's
// own bytes.
void NSMutableString::appendString(std::string_view text) { replaceText(utf8() + std::string(text)); }

void NSMutableString::setString(std::string_view text) { replaceText(std::string(text)); }

void NSMutableString::insertStringAtIndex(std::string_view text, NSUInteger index) {
  // An empty range removes nothing, so the text is only inserted.
  replaceCharactersInRangeWithString(NSMakeRange(index, 0), text);
}

void NSMutableString::deleteCharactersInRange(NSRange range) { replaceCharactersInRangeWithString(range, {}); }

void NSMutableString::replaceCharactersInRangeWithString(NSRange range, std::string_view text) {
  // Out-of-range input is clamped. With length 5, range (3, 10) replaces from 3 to 5, and range
  // (9, 2) becomes an append at 5.
  NSUInteger start = std::min(range.location, length());
  NSUInteger end = start + std::min(range.length, length() - start);
  // Positions count in units of length(), so the cuts use the substring methods and not byte
  // offsets into the UTF-8.
  std::string before = substringToIndex(start)->utf8();
  std::string after = substringFromIndex(end)->utf8();
  replaceText(before + std::string(text) + after);
}

id NSMutableString::copy() const { return makeRef<NSString>(utf8()); }

BOPBOP_REGISTER(NSMutableString) {
  cls.classMethod<&NSMutableString::stringWithString>("stringWithString:");
  // The lambda converts the NSString argument to the text view that the C++ method takes.
  cls.method("appendString:", [](NSMutableString* self, Ref<NSString> text) { self->appendString(textOf(text)); });
  cls.method("setString:", [](NSMutableString* self, Ref<NSString> text) { self->setString(textOf(text)); });
  cls.method<&NSMutableString::deleteCharactersInRange>("deleteCharactersInRange:");
}
