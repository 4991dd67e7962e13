/*
 * Decides whether a character belongs to a set, either by a test function or by looking it up in a
 * sorted list. The factories choose one of the two forms when they build the set, and the
 * inversion flag is applied last, so it works alike for both. A set doesn't change once built;
 * inverting makes a new one.
 */
#include "platform/foundation/NSCharacterSet.h"

#include <algorithm>

#include "platform/foundation/Utf8.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

bool isWhitespace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}
bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
bool isWhitespaceOrNewline(char32_t c) { return isWhitespace(c) || isNewline(c); }
// ASCII digits only. A digit of another script, such as U+0661, passes isLetter instead.
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Letters: ASCII, and above it everything that is not punctuation, a symbol or a space we know of.
bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // Between 0x80 and 0xBF only the two ordinal signs and the micro sign count as letters.
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented Latin
  // letters.
  return c != 0xD7 && c != 0xF7 && !isWhitespaceOrNewline(c) && !(c >= 0x2000 && c <= 0x2BFF) &&
         !(c >= 0x3000 && c <= 0x303F);
}
bool isAlphanumeric(char32_t c) { return isDigit(c) || isLetter(c); }

// The list stays empty because a set with a test never looks at it.
Ref<NSCharacterSet> builtIn(NSCharacterSet::Test test) {
  return makeRef<NSCharacterSet>(test, std::u32string(), false);
}

}  // namespace

Ref<NSCharacterSet> NSCharacterSet::whitespaceCharacterSet() { return builtIn(isWhitespace); }
Ref<NSCharacterSet> NSCharacterSet::whitespaceAndNewlineCharacterSet() { return builtIn(isWhitespaceOrNewline); }
Ref<NSCharacterSet> NSCharacterSet::newlineCharacterSet() { return builtIn(isNewline); }
Ref<NSCharacterSet> NSCharacterSet::decimalDigitCharacterSet() { return builtIn(isDigit); }
Ref<NSCharacterSet> NSCharacterSet::letterCharacterSet() { return builtIn(isLetter); }
Ref<NSCharacterSet> NSCharacterSet::alphanumericCharacterSet() { return builtIn(isAlphanumeric); }

Ref<NSCharacterSet> NSCharacterSet::characterSetWithCharactersInString(std::string_view characters) {
  std::u32string listed;
  // Text that is not valid UTF-8 gives an empty set, so no character is a member until the set is
  // inverted.
  if (utf8::isValid(characters)) {
    for (size_t i = 0; i < characters.size();) listed += utf8::next(characters, i);
  }
  // The membership check is a binary search, which needs sorted characters. Duplicates may stay,
  // as they don't change the answer.
  std::sort(listed.begin(), listed.end());
  return makeRef<NSCharacterSet>(nullptr, std::move(listed), false);
}

Ref<NSCharacterSet> NSCharacterSet::invertedSet() const {
  return makeRef<NSCharacterSet>(test_, characters_, !inverted_);
}

bool NSCharacterSet::longCharacterIsMember(char32_t character) const {
  bool member = test_ ? test_(character) : std::binary_search(characters_.begin(), characters_.end(), character);
  // Comparing with the flag flips the answer for an inverted set: a listed character gives true !=
  // true, hence false.
  return member != inverted_;
}

BOPBOP_REGISTER(NSCharacterSet) {
  cls.classMethod<&NSCharacterSet::whitespaceCharacterSet>("whitespaceCharacterSet");
  cls.classMethod<&NSCharacterSet::whitespaceAndNewlineCharacterSet>("whitespaceAndNewlineCharacterSet");
  cls.method<&NSCharacterSet::invertedSet>("invertedSet");
  cls.method<&NSCharacterSet::characterIsMember>("characterIsMember:");
}
