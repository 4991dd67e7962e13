/*
 * Converts between raw bytes described by a type encoding and objects. Both directions strip
 * qualifiers, then choose by the first character of what remains: scalar codes go through
 * NSNumber, the others are handled in the switch. Pointers and selectors are copied with memcpy,
 * so their bytes need no particular alignment.
 */
#include "platform/foundation/ValueBoxing.h"

#include <cstring>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "platform/runtime/TypeCode.h"

namespace {

bool isScalar(char code) { return std::string_view("BcCsSiIlLqQfd").find(code) != std::string_view::npos; }

}  // namespace

id boxValue(std::string_view type, const void* bytes) {
  std::string_view bare = TypeEncoding::withoutQualifiers(type);
  if (bare.empty() || !bytes) return nullptr;
  char code = bare[0];
  if (isScalar(code)) return NSNumber::numberWithBytes(bytes, code);
  switch (code) {
    case '@':
    case '#': {
      NSObject* object;
      std::memcpy(&object, bytes, sizeof object);
      return id(object);
    }
    case '*': {
      const char* text;
      std::memcpy(&text, bytes, sizeof text);
      // A null C string boxes as nil rather than as an empty string; an empty selector below does
      // the same.
      return text ? NSString::stringWithUTF8String(text) : nullptr;
    }
    case ':': {
      Selector selector;
      std::memcpy(&selector, bytes, sizeof selector);
      return selector ? makeRef<NSString>(selector.name()) : nullptr;
    }
    case '{':
    case '(':
    case '[':
    // The bytes are paired with the leading type's encoding alone, the same cut unboxValue makes
    // before it compares.
    case '^': return makeRef<NSValue>(bytes, std::string(bare.substr(0, TypeEncoding::skip(bare))));
    default: return nullptr;
  }
}

bool unboxValue(const id& value, std::string_view type, void* bytes) {
  std::string_view bare = TypeEncoding::withoutQualifiers(type);
  if (bare.empty()) return false;
  char code = bare[0];
  if (isScalar(code)) {
    if (auto* number = dynamic_cast<NSNumber*>(value.get())) return number->getValueAs(code, bytes);
    if (auto* string = dynamic_cast<NSString*>(value.get())) {
      // Text is parsed by the family of the code, then converted by the number: for 'i', "42" is
      // read as a long long and then asked for as 'i'.
      auto parsed = code == 'B'                    ? NSNumber::numberWithBool(string->boolValue())
                    : (code == 'f' || code == 'd') ? NSNumber::numberWithDouble(string->doubleValue())
                                                   : NSNumber::numberWithLongLong(string->longLongValue());
      return parsed->getValueAs(code, bytes);
    }
    return false;
  }
  switch (code) {
    case '@':
    case '#': {
      NSObject* object = value.get();
      std::memcpy(bytes, &object, sizeof object);
      return true;
    }
    case '*': {
      auto* string = dynamic_cast<NSString*>(value.get());
      // dynamic_cast gives null both for nil and for an object of another class. Only the second
      // is an error; nil goes on to write a null pointer.
      if (value && !string) return false;
      const char* text = string ? string->UTF8String() : nullptr;
      std::memcpy(bytes, &text, sizeof text);
      return true;
    }
    case ':': {
      auto* string = dynamic_cast<NSString*>(value.get());
      if (value && !string) return false;
      Selector selector = string ? Selector(string->utf8()) : Selector();
      std::memcpy(bytes, &selector, sizeof selector);
      return true;
    }
    case '{':
    case '(':
    case '[':
    case '^': {
      // A null pointer needs no NSValue. For structures, unions and arrays nil goes on to the cast
      // below and fails.
      if (!value && code == '^') {
        void* null = nullptr;
        std::memcpy(bytes, &null, sizeof null);
        return true;
      }
      auto* boxed = dynamic_cast<NSValue*>(value.get());
      // The encodings must be equal before getValue writes, so the bytes have the layout the
      // caller asked for.
      if (!boxed || boxed->encoding() != bare.substr(0, TypeEncoding::skip(bare))) return false;
      boxed->getValue(bytes);
      return true;
    }
    default: return false;
  }
}
