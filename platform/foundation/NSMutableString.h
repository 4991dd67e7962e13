/*
 * Extends NSString with editing methods that take text views, so both literals and std::string can
 * be passed.
 */
#pragma once
// A string that changes in place; copy gives an immutable NSString.

#include "platform/foundation/NSString.h"

class NSMutableString : public NSString {
  BOPBOP_CLASS(NSMutableString, NSString)

  NSMutableString() = default;
  explicit NSMutableString(std::string utf8) : NSString(std::move(utf8)) {}
  static Ref<NSMutableString> string() { return makeRef<NSMutableString>(); }
  static Ref<NSMutableString> stringWithString(const Ref<NSString>& other);

  void appendString(std::string_view text);
  // Formatting finishes before the string changes.
  template <class... Arguments>
  void appendFormat(std::string_view format, const Arguments&... arguments) {
    appendString(formatString(format, arguments...));
  }
  void setString(std::string_view text);
  void insertStringAtIndex(std::string_view text, NSUInteger index);
  void deleteCharactersInRange(NSRange range);
  // A range past the end is clamped, not rejected; insertStringAtIndex and deleteCharactersInRange
  // inherit this because they call it.
  void replaceCharactersInRangeWithString(NSRange range, std::string_view text);

  id copy() const override;
};
