/*
 * Expands printf-style formats from typed arguments. formatArguments copies the literal text,
 * parses each conversion into a Conversion and takes arguments from left to right; convert then
 * picks the accessor that suits the conversion letter. Numbers and pointers go through snprintf
 * with a spec rebuilt to match the C type actually passed, while text, objects and characters are
 * padded here. The caller's length modifier therefore decides how far an integer is narrowed, not
 * what snprintf reads.
 */
#include "platform/foundation/FormatArgument.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/foundation/Utf8.h"
#include "platform/runtime/SaturatingCast.h"

namespace {

// The first snprintf call only measures and the second writes. The extra byte in its size is for
// the terminator, which lands on the string's own. An error or an empty result gives empty text.
std::string printed(const std::string& spec, auto value) {
  int length = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (length <= 0) return {};
  std::string out(size_t(length), '\0');
  std::snprintf(out.data(), out.size() + 1, spec.c_str(), value);
  return out;
}

// A width or precision of -1 means "not given"; 0 is a real precision.
struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  std::string length;
  char type = 0;
};

// Pads text to the width, on the left unless the "-" flag is given.
std::string padded(std::string text, const Conversion& conversion) {
  // Width counts UTF-8 bytes, so a two-byte character at width 3 gets one space.
  if (conversion.width < 0 || text.size() >= size_t(conversion.width)) return text;
  std::string padding(size_t(conversion.width) - text.size(), ' ');
  return conversion.flags.find('-') != std::string::npos ? text + padding : padding + text;
}

// Flag "-", width 5, precision 2 and type 'f' give "%-5.2f"; a negative width or precision is left
// out.
std::string specOf(const Conversion& conversion, const char* length, char type) {
  std::string spec = "%" + conversion.flags;
  if (conversion.width >= 0) spec += std::to_string(conversion.width);
  if (conversion.precision >= 0) spec += "." + std::to_string(conversion.precision);
  return spec + length + type;
}

std::string convert(const Conversion& conversion, const FormatArgument& argument) {
  const std::string& length = conversion.length;
  // All of these print as long long, so the spec is rebuilt with "ll" whichever one the format
  // used.
  bool wide = length == "l" || length == "ll" || length == "q" || length == "L" || length == "z" || length == "j" ||
              length == "t";
  switch (conversion.type) {
    case 'd':
    case 'i': {
      int64_t value = argument.asSigned();
      if (wide) return printed(specOf(conversion, "ll", 'd'), static_cast<long long>(value));
      // Only the low byte survives: 300 becomes 300 - 256 = 44.
      if (length == "hh") return printed(specOf(conversion, "", 'd'), int(static_cast<signed char>(value)));
      if (length == "h") return printed(specOf(conversion, "", 'd'), int(static_cast<short>(value)));
      return printed(specOf(conversion, "", 'd'), static_cast<int>(value));
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      uint64_t value = argument.asUnsigned();
      if (wide) return printed(specOf(conversion, "ll", conversion.type), static_cast<unsigned long long>(value));
      if (length == "hh")
        return printed(specOf(conversion, "", conversion.type), unsigned(static_cast<unsigned char>(value)));
      if (length == "h")
        return printed(specOf(conversion, "", conversion.type), unsigned(static_cast<unsigned short>(value)));
      return printed(specOf(conversion, "", conversion.type), static_cast<unsigned>(value));
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': return printed(specOf(conversion, "", conversion.type), argument.asDouble());
    case 'c':
    case 'C': {
      // A negative char is a byte, not a huge code point.
      int64_t signedCode = argument.asSigned();
      // A char of -23 becomes 233, which is U+00E9.
      uint64_t code = signedCode < 0 && signedCode >= -128 ? uint8_t(signedCode) : argument.asUnsigned();
      std::string text;
      utf8::append(text, char32_t(code));
      return padded(text, conversion);
    }
    case 's':
    case '@': {
      std::string text = argument.asText();
      if (conversion.precision >= 0 && text.size() > size_t(conversion.precision))
        text.resize(size_t(conversion.precision));
      return padded(std::move(text), conversion);
    }
    case 'p': return printed(specOf(conversion, "", 'p'), argument.asPointer());
    default: return {};
  }
}

}  // namespace

int64_t FormatArgument::asSigned() const {
  switch (kind_) {
    case Kind::Signed: return signed_;
    case Kind::Unsigned: return static_cast<int64_t>(unsigned_);
    // A plain cast of a double outside the range of int64_t would be undefined behaviour.
    case Kind::Floating: return saturatingCast<int64_t>(floating_);
    default: return 0;
  }
}

uint64_t FormatArgument::asUnsigned() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<uint64_t>(signed_);
    case Kind::Unsigned: return unsigned_;
    case Kind::Floating:
      // Negative doubles go through int64_t, so -1.0 gives 2^64 - 1, just as the integer -1 does.
      return floating_ < 0 ? static_cast<uint64_t>(saturatingCast<int64_t>(floating_)) : saturatingCast<uint64_t>(floating_);
    default: return 0;
  }
}

double FormatArgument::asDouble() const {
  switch (kind_) {
    case Kind::Signed: return double(signed_);
    case Kind::Unsigned: return double(unsigned_);
    case Kind::Floating: return floating_;
    default: return 0;
  }
}

std::string FormatArgument::asText() const {
  switch (kind_) {
    case Kind::Signed: return std::to_string(signed_);
    case Kind::Unsigned: return std::to_string(unsigned_);
    case Kind::Floating: return printed("%g", floating_);
    case Kind::Text: return std::string(text_);
    case Kind::Object: return object_ ? object_->description() : "(null)";
    case Kind::Pointer: return printed("%p", pointer_);
  }
  return {};
}

const void* FormatArgument::asPointer() const {
  switch (kind_) {
    case Kind::Object: return object_;
    case Kind::Pointer: return pointer_;
    case Kind::Text: return text_.data();
    default: return reinterpret_cast<const void*>(static_cast<uintptr_t>(asUnsigned()));
  }
}

// The arguments only borrow their text and objects, which must stay alive until this returns.
std::string formatArguments(std::string_view format, const std::vector<FormatArgument>& arguments) {
  std::string out;
  out.reserve(format.size() + 16 * arguments.size());
  size_t next = 0;
  // "*" and the conversions draw from the same sequence, so "%*d" takes its width first and its
  // value second. Null means the arguments have run out.
  auto take = [&]() -> const FormatArgument* { return next < arguments.size() ? &arguments[next++] : nullptr; };
  size_t i = 0;
  while (i < format.size()) {
    size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, percent - i));
    i = percent + 1;
    Conversion conversion;
    while (i < format.size() && std::strchr("-+ #0'", format[i])) {
      // The apostrophe flag is accepted but not passed on to snprintf.
      if (format[i] != '\'') conversion.flags += format[i];
      ++i;
    }
    // Reads "*" or digits, and leaves the target as it was when neither follows.
    auto number = [&](int& into) {
      if (i < format.size() && format[i] == '*') {
        ++i;
        const FormatArgument* argument = take();
        into = argument ? static_cast<int>(argument->asSigned()) : -1;
        return;
      }
      if (i >= format.size() || format[i] < '0' || format[i] > '9') return;
      into = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') into = into * 10 + (format[i++] - '0');
    };
    number(conversion.width);
    // A "*" argument of -6 becomes the "-" flag and width 6.
    if (conversion.width < -1) {  // "*" with a negative value means left-justified
      conversion.flags += '-';
      conversion.width = -conversion.width;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A bare "." means precision 0, so "%.f" of 2.7 prints "3". A negative "*" precision counts
      // as not given, because specOf leaves it out.
      conversion.precision = 0;
      number(conversion.precision);
    }
    while (i < format.size() && std::strchr("hlqLzjt", format[i])) conversion.length += format[i++];
    // A format that ends inside a conversion loses that part: "50%" prints "50".
    if (i >= format.size()) break;
    conversion.type = format[i++];
    // Tested before take(), so "%%" uses up no argument.
    if (conversion.type == '%') {
      out += '%';
      continue;
    }
    if (const FormatArgument* argument = take()) out += convert(conversion, *argument);
  }
  return out;
}
