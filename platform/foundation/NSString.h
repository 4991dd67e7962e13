#pragma once
// An immutable string: UTF-8 inside, UTF-16 lengths and indexes outside, as the platform counts.
//
// Index: making strings / length and characters / comparing / searching and parts / paths /
// numbers / percent escapes and data. "..."_ns makes a string from a literal.

#include <string>
#include <string_view>

#include "platform/foundation/FormatArgument.h"
#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSArray;
class NSCharacterSet;
class NSData;
class NSMutableString;

class NSString : public NSObject {
  BOPBOP_CLASS(NSString, NSObject)

  NSString() = default;
  explicit NSString(std::string utf8);  // the text must be valid UTF-8 (use stringWithUTF8String to check)

  // ---- making strings
  static Ref<NSString> string();
  static Ref<NSString> stringWithString(const Ref<NSString>& other);
  // Nil when the bytes are not UTF-8.
  static Ref<NSString> stringWithUTF8String(std::string_view utf8);
  static Ref<NSString> stringWithCharacters(const unichar* characters, NSUInteger length);
  // Nil when the data is not text in that encoding.
  static Ref<NSString> stringWithData(const Ref<NSData>& data, NSStringEncoding encoding);
  template <class... Arguments>
  static Ref<NSString> stringWithFormat(std::string_view format, const Arguments&... arguments) {
    return makeRef<NSString>(formatString(format, arguments...));
  }

  // ---- length and characters
  NSUInteger length() const noexcept { return utf16Length_; }
  unichar characterAtIndex(NSUInteger index) const;  // 0 past the end
  const char* UTF8String() const noexcept { return text_.c_str(); }
  const std::string& utf8() const noexcept { return text_; }
  NSUInteger lengthOfBytesUsingEncoding(NSStringEncoding encoding) const;

  // ---- comparing
  bool isEqualToString(const NSString* other) const;
  NSComparisonResult compare(const NSString* other) const;
  NSComparisonResult caseInsensitiveCompare(const NSString* other) const;
  bool hasPrefix(std::string_view prefix) const;
  bool hasSuffix(std::string_view suffix) const;

  // ---- searching and parts (UTF-16 indexes, clamped to the string)
  NSRange rangeOfString(std::string_view other) const;  // {NSNotFound, 0} when absent or empty
  bool containsString(std::string_view other) const;
  Ref<NSString> substringFromIndex(NSUInteger from) const;
  Ref<NSString> substringToIndex(NSUInteger to) const;
  Ref<NSString> substringWithRange(NSRange range) const;
  Ref<NSString> stringByAppendingString(std::string_view other) const;
  template <class... Arguments>
  Ref<NSString> stringByAppendingFormat(std::string_view format, const Arguments&... arguments) const {
    return makeRef<NSString>(text_ + formatString(format, arguments...));
  }
  Ref<NSString> stringByReplacingOccurrencesOfStringWithString(std::string_view target,
                                                               std::string_view replacement) const;
  Ref<NSString> stringByTrimmingCharactersInSet(const NSCharacterSet* set) const;
  Ref<NSArray> componentsSeparatedByString(std::string_view separator) const;
  Ref<NSArray> componentsSeparatedByCharactersInSet(const NSCharacterSet* set) const;
  Ref<NSString> lowercaseString() const;
  Ref<NSString> uppercaseString() const;
  Ref<NSString> capitalizedString() const;

  // ---- paths ("/" separated)
  Ref<NSString> lastPathComponent() const;
  Ref<NSString> pathExtension() const;
  Ref<NSString> stringByDeletingLastPathComponent() const;
  Ref<NSString> stringByDeletingPathExtension() const;
  Ref<NSString> stringByAppendingPathComponent(std::string_view component) const;
  Ref<NSString> stringByAppendingPathExtension(std::string_view extension) const;
  Ref<NSArray> pathComponents() const;
  bool isAbsolutePath() const;

  // ---- numbers: leading spaces, a sign, digits; parsing stops at the first other character
  int intValue() const;
  NSInteger integerValue() const;
  long long longLongValue() const;
  float floatValue() const;
  double doubleValue() const;
  bool boolValue() const;  // a leading Y, y, T, t or non-zero digit

  // ---- percent escapes and data
  Ref<NSString> stringByAddingPercentEscapesUsingEncoding(NSStringEncoding encoding) const;
  Ref<NSString> stringByReplacingPercentEscapesUsingEncoding(NSStringEncoding encoding) const;  // nil when invalid
  Ref<NSData> dataUsingEncoding(NSStringEncoding encoding) const;  // nil when not representable

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override;
  std::string description() const override { return text_; }
  id copy() const override;
  id mutableCopy() const override;

 protected:
  // Mutations keep the UTF-16 length in step.
  void replaceText(std::string text);

 private:
  // Byte offset of a UTF-16 index (clamped); linear unless the text is ASCII.
  size_t byteOffset(NSUInteger index) const;

  std::string text_;
  NSUInteger utf16Length_ = 0;
  bool ascii_ = true;
};

// The text of a string that may be nil: "" for nil.
inline std::string_view textOf(const Ref<NSString>& string) {
  return string ? std::string_view(string->utf8()) : std::string_view();
}

inline Ref<NSString> operator""_ns(const char* text, size_t length) {
  return makeRef<NSString>(std::string(text, length));
}
