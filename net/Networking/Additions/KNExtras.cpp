/*
 * Turns text, data, dictionaries and net services into hashes, cleaned-up text, yes-or-no answers
 * and orders, in free functions that keep no state between calls. An initializer at the end wraps
 * all but the net-service order as runtime methods, so they can also be called by selector. Where
 * a function takes its argument by reference, the wrapper answers a nil argument itself or turns
 * it into plain text first. The functions that take a Ref check for nil on their own.
 */
#include "net/Networking/Additions/KNExtras.h"

#include <array>
#include <utility>

#include "platform/foundation/MD5.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSNetService.h"
#include "platform/runtime/ClassBuilder.h"

namespace KNExtras {

// The view is built from pointer and length, so zero bytes inside the data are hashed like any
// others.
Ref<NSString> MD5Hash(const NSData& data) {
  return NSString::stringWithUTF8String(
      md5Hex(std::string_view(static_cast<const char*>(data.bytes()), data.length())));
}

Ref<NSString> MD5Hash(const NSString& text) { return NSString::stringWithUTF8String(md5Hex(text.utf8())); }

Ref<NSString> stringByDecodingHTMLEntities(const Ref<NSString>& text) {
  if (!text || !text->containsString("&")) return text;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEntities = {{
      {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}}};
  Ref<NSString> decoded = NSString::stringWithString(text);
  // The test looks at the original text but the replacement works on the result so far, so table
  // order matters. "&amp;quot; &quot;" becomes "&quot;" and a plain quote: the "&quot;" pass is
  // over before "&amp;" yields a new one.
  for (const auto& [entity, character] : kEntities) {
    if (text->containsString(entity)) decoded = decoded->stringByReplacingOccurrencesOfStringWithString(entity, character);
  }
  return decoded;
}

// A quote of several characters is matched as a whole and gets a single backslash in front.
Ref<NSString> stringByEscapingQuotes(const NSString& text, std::string_view quote) {
  return text.stringByReplacingOccurrencesOfStringWithString(quote, "\\" + std::string(quote));
}

bool validEmailFormat(const NSString& text) {
  const NSUInteger length = text.length();
  if (length <= 4) return false;
  constexpr auto kNotFound = static_cast<NSUInteger>(NSNotFound);
  const NSUInteger at = text.rangeOfString("@").location;
  if (at == kNotFound || at == 0) return false;
  NSUInteger dot = kNotFound;
  // The decrement sits in the condition because the index is unsigned: the loop visits length - 1
  // down to 0 and ends without wrapping.
  for (NSUInteger index = length; index-- > 0;) {
    if (text.characterAtIndex(index) == '.') {
      dot = index;
      break;
    }
  }
  if (dot == kNotFound || dot < at + 2) return false;
  return dot + 1 < length;
}

bool hasPrefixIgnoringCase(const NSString& text, const NSString& prefix) {
  return text.lowercaseString()->hasPrefix(prefix.lowercaseString()->utf8());
}

// Both values must be of the same kind to be compared. A missing value or a mixed pair, such as a
// date and a number, fails each cast and falls through to the end.
NSComparisonResult compareByUsed(const NSDictionary& dictionary, const NSDictionary& other) {
  id used = dictionary.objectForKey("used");
  id otherUsed = other.objectForKey("used");
  if (auto* date = dynamic_cast<NSDate*>(used.get())) {
    if (auto* otherDate = dynamic_cast<NSDate*>(otherUsed.get())) return date->compare(otherDate);
  }
  if (auto* number = dynamic_cast<NSNumber*>(used.get())) {
    if (auto* otherNumber = dynamic_cast<NSNumber*>(otherUsed.get())) return number->compare(otherNumber);
  }
  if (auto* string = dynamic_cast<NSString*>(used.get())) {
    if (auto* otherString = dynamic_cast<NSString*>(otherUsed.get())) return string->compare(otherString);
  }
  return NSOrderedSame;  // values that cannot be compared keep their places
}

NSComparisonResult localizedCaseInsensitiveCompareByName(const NSNetService& service, const NSNetService& other) {
  return NSString::stringWithUTF8String(service.name())
      ->caseInsensitiveCompare(NSString::stringWithUTF8String(other.name()).get());
}

Ref<NSURL> safelyMakeURLFromString(const Ref<NSString>& text) {
  if (!text || text->length() == 0) return nullptr;
  return NSURL::URLWithString(text->utf8());
}

}  // namespace KNExtras

namespace {

// The constant exists so that the lambda runs during static initialization, before main uses the
// selectors; its value is never read.
[[maybe_unused]] const bool registered = [] {
  ClassBuilder<NSData>::category().method("MD5Hash", [](NSData* self) { return KNExtras::MD5Hash(*self); });
  ClassBuilder<NSString>::category()
      .method("MD5Hash", [](NSString* self) { return KNExtras::MD5Hash(*self); })
      .method("stringByDecodingHTMLEntities",
              [](NSString* self) { return KNExtras::stringByDecodingHTMLEntities(Ref<NSString>(self)); })
      .method("stringByEscapingQuotes:",
              [](NSString* self, Ref<NSString> quote) { return KNExtras::stringByEscapingQuotes(*self, textOf(quote)); })
      .method("validEmailFormat", [](NSString* self) { return KNExtras::validEmailFormat(*self); })
      .method("hasPrefixIgnoringCase:", [](NSString* self, Ref<NSString> prefix) {
        // The function takes a reference, so nil has to be answered before the dereference.
        return prefix ? KNExtras::hasPrefixIgnoringCase(*self, *prefix) : false;
      });
  ClassBuilder<NSMutableDictionary>::category().method(
      "compareByUsed:", [](NSMutableDictionary* self, Ref<NSDictionary> other) {
        return other ? NSInteger(KNExtras::compareByUsed(*self, *other)) : NSInteger(NSOrderedSame);
      });
  ClassBuilder<NSURL>::category().classMethod(
      "safelyMakeURLFromString:", [](Ref<NSString> text) { return KNExtras::safelyMakeURLFromString(text); });
  return true;
}();

}  // namespace
