#pragma once
// One argument of a printf-style format ("%d", "%@" ...), captured by type so that a conversion
// never reads a value of another type: "%d" of a double prints the truncated number, "%@" of an
// integer prints it in decimal, "%s" of an object prints its description.
//
// formatString(format, args...) is the entry point that stringWithFormat and NSLog share.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/runtime/NSObject.h"

class FormatArgument {
 public:
  enum class Kind { Signed, Unsigned, Floating, Text, Object, Pointer };

  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  FormatArgument(T value) : kind_(Kind::Signed), signed_(value) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T>, int> = 0>
  FormatArgument(T value) : kind_(Kind::Unsigned), unsigned_(value) {}
  template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FormatArgument(T value) : FormatArgument(static_cast<std::underlying_type_t<T>>(value)) {}
  FormatArgument(double value) : kind_(Kind::Floating), floating_(value) {}
  FormatArgument(const char* text) : kind_(Kind::Text), text_(text ? text : "(null)") {}
  FormatArgument(std::string_view text) : kind_(Kind::Text), text_(text) {}
  FormatArgument(const std::string& text) : kind_(Kind::Text), text_(text) {}
  FormatArgument(const NSObject* object) : kind_(Kind::Object), object_(object) {}
  template <class T>
  FormatArgument(const Ref<T>& object) : FormatArgument(static_cast<const NSObject*>(object.get())) {}
  FormatArgument(const void* pointer) : kind_(Kind::Pointer), pointer_(pointer) {}
  FormatArgument(std::nullptr_t) : FormatArgument(static_cast<const NSObject*>(nullptr)) {}

  Kind kind() const noexcept { return kind_; }
  int64_t asSigned() const;
  uint64_t asUnsigned() const;
  double asDouble() const;
  // What "%@" and "%s" print: text as it is, an object's description ("(null)" for nil), a number.
  std::string asText() const;
  const void* asPointer() const;

 private:
  Kind kind_;
  union {
    int64_t signed_;
    uint64_t unsigned_;
    double floating_;
    const NSObject* object_;
    const void* pointer_;
  };
  std::string_view text_;
};

// The printf conversions d i u x X o c s @ f F e E g G a A p %, with flags, width and precision
// ("*" too) and the length modifiers hh h l ll q L z j t. A conversion without an argument prints
// nothing; arguments left over are ignored.
std::string formatArguments(std::string_view format, const std::vector<FormatArgument>& arguments);

template <class... Arguments>
std::string formatString(std::string_view format, const Arguments&... arguments) {
  return formatArguments(format, std::vector<FormatArgument>{FormatArgument(arguments)...});
}
