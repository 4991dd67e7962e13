#pragma once
// A set of Unicode characters for trimming and splitting strings.

#include <string>
#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSCharacterSet : public NSObject {
  BOPBOP_CLASS(NSCharacterSet, NSObject)

  static Ref<NSCharacterSet> whitespaceCharacterSet();            // space, tab and the other space separators
  static Ref<NSCharacterSet> whitespaceAndNewlineCharacterSet();  // those and line breaks
  static Ref<NSCharacterSet> newlineCharacterSet();
  static Ref<NSCharacterSet> decimalDigitCharacterSet();
  static Ref<NSCharacterSet> letterCharacterSet();
  static Ref<NSCharacterSet> alphanumericCharacterSet();
  static Ref<NSCharacterSet> characterSetWithCharactersInString(std::string_view characters);

  Ref<NSCharacterSet> invertedSet() const;
  bool characterIsMember(unichar character) const { return longCharacterIsMember(character); }
  bool longCharacterIsMember(char32_t character) const;

  using Test = bool (*)(char32_t);
  NSCharacterSet(Test test, std::u32string characters, bool inverted)
      : test_(test), characters_(std::move(characters)), inverted_(inverted) {}

 private:
  Test test_;                  // a built-in class of characters, or null
  std::u32string characters_;  // the listed characters when there is no test
  bool inverted_;
};
