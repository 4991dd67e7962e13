#pragma once
// Small helpers many network screens share: MD5 text, HTML-entity decoding, quote escaping, an
// e-mail shape check, a case-insensitive prefix test, two sort orders and a URL maker that
// answers nil instead of failing. Also registered under their selectors on the classes they
// extend (NSData, NSString, NSMutableDictionary, NSURL).

#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSData;
class NSDictionary;
class NSNetService;
class NSString;
class NSURL;

namespace KNExtras {

// 32 lower-case hexadecimal digits.
Ref<NSString> MD5Hash(const NSData& data);
Ref<NSString> MD5Hash(const NSString& text);  // over the UTF-8 bytes

// The same object when the text holds no "&". Otherwise each of "&quot;", "&apos;", "&amp;",
// "&lt;", "&gt;", in that order, is replaced throughout only when the original text holds it,
// so "&amp;lt;" becomes "&lt;" unless "&lt;" also stands in the text.
Ref<NSString> stringByDecodingHTMLEntities(const Ref<NSString>& text);
Ref<NSString> stringByEscapingQuotes(const NSString& text, std::string_view quote);
bool validEmailFormat(const NSString& text);
bool hasPrefixIgnoringCase(const NSString& text, const NSString& prefix);

// By the "used" values (dates, numbers or texts): the least recently used first.
NSComparisonResult compareByUsed(const NSDictionary& dictionary, const NSDictionary& other);
NSComparisonResult localizedCaseInsensitiveCompareByName(const NSNetService& service, const NSNetService& other);

// Nil for nil, "" and text that is no URL.
Ref<NSURL> safelyMakeURLFromString(const Ref<NSString>& text);

}  // namespace KNExtras
