/*
 * Stores text as UTF-8 while lengths, indexes and ranges count UTF-16 units. replaceText sets the
 * bytes, the ASCII flag and the unit length together, and the index methods rely on all three
 * agreeing. byteOffset turns a unit index into a byte position for the substring methods, and
 * rangeOfString converts the other way; for ASCII text both are the same number. Searching,
 * splitting and path handling work on the bytes and return new strings. The last part makes the
 * methods callable by selector.
 */
#include "platform/foundation/NSString.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/ObjectTable.h"
#include "platform/foundation/Utf8.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and pass the test.
// Empty text counts as ASCII.
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Simple case mapping of ASCII and Latin-1 letters; other characters keep their case.
char32_t lowered(char32_t c) {
  // Upper and lower case lie 0x20 apart, so 0xC9 becomes 0xE9. The multiplication sign 0xD7 sits
  // among the letters and is left out.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  return c;
}
char32_t raised(char32_t c) {
  // Leaves out the division sign 0xF7. The letters 0xDF and 0xFF have no capital in Latin-1 and
  // fall outside the range.
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  return c;
}

// Decodes, maps and encodes one character at a time; utf8::next moves `i` on. The map is called
// once for each character in text order, which capitalizedString needs because its map remembers
// the previous character.
template <class Map>
std::string mapped(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) utf8::append(out, map(utf8::next(text, i)));
  return out;
}

NSComparisonResult ordered(int difference) {
  return difference < 0 ? NSOrderedAscending : difference > 0 ? NSOrderedDescending : NSOrderedSame;
}

// A fixed list, so the result does not depend on the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Gives the index of the first character that is no space, or the size when there is none.
size_t skipSpaces(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

// Lenient integer reading with saturation at the limits of T.
template <class T>
T leadingInteger(std::string_view text) {
  size_t i = skipSpaces(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned long long magnitude = 0;
  bool overflow = false;
  // The negative side reaches one further: for int the limit is 2147483648 with a minus and
  // 2147483647 without.
  const unsigned long long limit = negative ? static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1
                                            : static_cast<unsigned long long>(std::numeric_limits<T>::max());
  // Stops at the first character that is no digit, so "12abc" gives 12 and text without digits
  // gives 0.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    unsigned digit = unsigned(text[i] - '0');
    // Tests before multiplying, so the magnitude never passes the limit. For a positive int,
    // 214748364 may be followed by 7, since (2147483647 - 7) / 10 is 214748364, but for 8 the
    // quotient is 214748363 and the value saturates.
    if (magnitude > (limit - digit) / 10) {
      overflow = true;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (overflow) return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  // The minimum is returned directly, because its magnitude does not fit into T before the sign is
  // applied.
  if (negative) return magnitude == limit ? std::numeric_limits<T>::min() : -static_cast<T>(magnitude);
  return static_cast<T>(magnitude);
}

double leadingDouble(std::string_view text) {
  size_t i = skipSpaces(text);
  // std::from_chars does not accept a leading plus.
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large or too small: the sign and the exponent say which infinity or zero.
    std::string_view digits = text.substr(i, size_t(end - text.data()) - i);
    bool negative = !digits.empty() && digits[0] == '-';
    size_t exponent = digits.find_first_of("eE");
    // "1e999" has no minus after the e and becomes infinity; "-1e-999" has one and becomes
    // negative zero.
    bool tiny = exponent != std::string_view::npos && exponent + 1 < digits.size() && digits[exponent + 1] == '-';
    return tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
  }
  // Text that does not start with a number gives 0.
  return error == std::errc() ? value : 0.0;
}

// RFC 2396 characters that stand for themselves in a URL; everything else is escaped.
bool standsForItself(unsigned char c) {
  // The percent sign is not in the list, so text that is already escaped is escaped again: "%20"
  // becomes "%2520".
  return std::isalnum(c) || std::string_view(";/?:@&=+$,-_.!~*'()").find(char(c)) != std::string_view::npos;
}

// The result -1 marks a character that is no hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A lone slash stays, so "a//" becomes "a" and "///" becomes "/". The result is a view into the
// argument, which has to outlive it.
std::string_view withoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

// ---- making strings ---------------------------------------------------------------------------

NSString::NSString(std::string utf8) { replaceText(std::move(utf8)); }

// The flag and the length are computed from text_, not from the parameter, which has been moved
// from by then. Setting text_ anywhere else would leave them stale.
void NSString::replaceText(std::string text) {
  text_ = std::move(text);
  ascii_ = isAscii(text_);
  utf16Length_ = ascii_ ? text_.size() : utf8::utf16Length(text_);
}

Ref<NSString> NSString::string() { return makeRef<NSString>(); }

// A null string gives an empty one.
Ref<NSString> NSString::stringWithString(const Ref<NSString>& other) {
  return makeRef<NSString>(other ? other->text_ : std::string());
}

// Invalid UTF-8 gives null; nothing is repaired or replaced.
Ref<NSString> NSString::stringWithUTF8String(std::string_view text) {
  return utf8::isValid(text) ? makeRef<NSString>(std::string(text)) : nullptr;
}

Ref<NSString> NSString::stringWithCharacters(const unichar* characters, NSUInteger length) {
  std::string out;
  for (NSUInteger i = 0; i < length; ++i) {
    char32_t c = characters[i];
    // Joins a high and a low surrogate: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    // The length is checked before the second unit is read, and ++i then consumes it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && characters[i + 1] >= 0xDC00 && characters[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (characters[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    utf8::append(out, c);
  }
  return makeRef<NSString>(std::move(out));
}

Ref<NSString> NSString::stringWithData(const Ref<NSData>& data, NSStringEncoding encoding) {
  if (!data) return nullptr;
  std::string_view bytes(static_cast<const char*>(data->bytes()), data->length());
  // ASCII is checked strictly; data in another encoding is read as UTF-8 and gives null when it is
  // not valid.
  if (encoding == NSASCIIStringEncoding && !isAscii(bytes)) return nullptr;
  return stringWithUTF8String(bytes);
}

// ---- length and characters --------------------------------------------------------------------

size_t NSString::byteOffset(NSUInteger index) const {
  // Indexes past the end are clamped to the end, which keeps the substr calls of the substring
  // methods within range.
  if (index >= utf16Length_) return text_.size();
  if (ascii_) return index;
  size_t offset = 0;
  // Characters above 0xFFFF take two units. An index between the two lands after the character: in
  // a text of one emoji and "a", indexes 1 and 2 both give byte 4.
  for (NSUInteger units = 0; units < index && offset < text_.size();) {
    char32_t c = utf8::next(text_, offset);
    units += c > 0xFFFF ? 2 : 1;
  }
  return offset;
}

unichar NSString::characterAtIndex(NSUInteger index) const {
  // An index past the end gives 0 and raises nothing.
  if (index >= utf16Length_) return 0;
  if (ascii_) return static_cast<unsigned char>(text_[index]);
  size_t offset = 0;
  for (NSUInteger units = 0; offset < text_.size();) {
    char32_t c = utf8::next(text_, offset);
    // Splits the character into its two surrogates: for 0x1F600 the remainder is 0xF600, so the
    // units are 0xD800 + 0x3D and 0xDC00 + 0x200.
    if (c > 0xFFFF) {
      if (units == index) return unichar(0xD800 + ((c - 0x10000) >> 10));
      if (units + 1 == index) return unichar(0xDC00 + ((c - 0x10000) & 0x3FF));
      units += 2;
    } else {
      if (units == index) return unichar(c);
      units += 1;
    }
  }
  return 0;
}

// The result 0 says that the text cannot be written in ASCII; empty text gives 0 as well.
NSUInteger NSString::lengthOfBytesUsingEncoding(NSStringEncoding encoding) const {
  return encoding == NSASCIIStringEncoding && !ascii_ ? 0 : text_.size();
}

// ---- comparing --------------------------------------------------------------------------------

bool NSString::isEqualToString(const NSString* other) const { return other && other->text_ == text_; }

// Comparing UTF-8 bytes gives the order of code points, so 0x1F600 sorts after 0xFFFD although its
// first UTF-16 unit is smaller. A null string compares as empty.
NSComparisonResult NSString::compare(const NSString* other) const {
  return ordered(text_.compare(other ? other->text_ : std::string()));
}

NSComparisonResult NSString::caseInsensitiveCompare(const NSString* other) const {
  std::string_view a = text_;
  std::string_view b = other ? std::string_view(other->text_) : std::string_view();
  size_t i = 0, k = 0;
  while (i < a.size() && k < b.size()) {
    char32_t x = lowered(utf8::next(a, i));
    char32_t y = lowered(utf8::next(b, k));
    if (x != y) return x < y ? NSOrderedAscending : NSOrderedDescending;
  }
  // One text has run out here. The one with characters left is the greater: "ab" against "abc"
  // gives 0 - 1, ascending.
  return ordered(int(i < a.size()) - int(k < b.size()));
}

// An empty prefix is answered with false, where starts_with alone would say true. The suffix test
// does the same.
bool NSString::hasPrefix(std::string_view prefix) const { return !prefix.empty() && text_.starts_with(prefix); }
bool NSString::hasSuffix(std::string_view suffix) const { return !suffix.empty() && text_.ends_with(suffix); }

// ---- searching and parts ----------------------------------------------------------------------

NSRange NSString::rangeOfString(std::string_view other) const {
  // An empty search text is never found, so containsString is false for it too.
  size_t at = other.empty() ? std::string::npos : text_.find(other);
  if (at == std::string::npos) return {NSUInteger(NSNotFound), 0};
  std::string_view before(text_.data(), at);
  // The match is a byte position and has to become units: "b" in "éb" is found at byte 2 but has
  // location 1.
  return {ascii_ ? at : utf8::utf16Length(before), utf8::utf16Length(other)};
}

bool NSString::containsString(std::string_view other) const {
  return rangeOfString(other).location != NSUInteger(NSNotFound);
}

Ref<NSString> NSString::substringFromIndex(NSUInteger from) const {
  return makeRef<NSString>(text_.substr(byteOffset(from)));
}

Ref<NSString> NSString::substringToIndex(NSUInteger to) const {
  return makeRef<NSString>(text_.substr(0, byteOffset(to)));
}

Ref<NSString> NSString::substringWithRange(NSRange range) const {
  size_t start = byteOffset(range.location);
  // Capping the length keeps the sum from wrapping when a huge length means "to the end". For
  // "hello" from 2 the sum is at most 7, which byteOffset clamps to 5, giving "llo".
  size_t end = byteOffset(range.location + std::min(range.length, utf16Length_));
  return makeRef<NSString>(text_.substr(start, end - start));
}

Ref<NSString> NSString::stringByAppendingString(std::string_view other) const {
  return makeRef<NSString>(text_ + std::string(other));
}

Ref<NSString> NSString::stringByReplacingOccurrencesOfStringWithString(std::string_view target,
                                                                       std::string_view replacement) const {
  // An empty target would match at the same place forever in the loop below.
  if (target.empty()) return makeRef<NSString>(text_);
  std::string out;
  size_t from = 0;
  // Goes on after the match in the source text, so replacements are not searched again: "aaa" with
  // "aa" replaced by "a" gives "aa".
  for (size_t at; (at = text_.find(target, from)) != std::string::npos; from = at + target.size()) {
    out.append(text_, from, at - from);
    out.append(replacement);
  }
  out.append(text_, from);
  return makeRef<NSString>(std::move(out));
}

Ref<NSString> NSString::stringByTrimmingCharactersInSet(const NSCharacterSet* set) const {
  // Without a set nothing is trimmed.
  if (!set) return makeRef<NSString>(text_);
  size_t start = 0;
  for (size_t i = 0; i < text_.size();) {
    size_t before = i;
    if (!set->longCharacterIsMember(utf8::next(text_, i))) {
      start = before;
      break;
    }
    // Moves past each trimmed character, so text made only of them ends with start at its size and
    // gives an empty string.
    start = i;
  }
  if (start >= text_.size()) return string();
  size_t end = start;
  for (size_t i = start; i < text_.size();) {
    // The end follows the last character to keep, so members of the set inside the text survive: "
    // a b " keeps bytes 1 to 3, "a b".
    if (!set->longCharacterIsMember(utf8::next(text_, i))) end = i;
  }
  return makeRef<NSString>(text_.substr(start, end - start));
}

Ref<NSArray> NSString::componentsSeparatedByString(std::string_view separator) const {
  std::vector<id> parts;
  if (separator.empty()) {
    parts.push_back(makeRef<NSString>(text_));
  } else {
    size_t from = 0;
    for (size_t at; (at = text_.find(separator, from)) != std::string::npos; from = at + separator.size()) {
      parts.push_back(makeRef<NSString>(text_.substr(from, at - from)));
    }
    // The rest after the last separator is added even when empty, so n separators give n + 1
    // parts: "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
    parts.push_back(makeRef<NSString>(text_.substr(from)));
  }
  return NSArray::arrayWithVector(std::move(parts));
}

Ref<NSArray> NSString::componentsSeparatedByCharactersInSet(const NSCharacterSet* set) const {
  std::vector<id> parts;
  size_t from = 0;
  for (size_t i = 0; i < text_.size();) {
    size_t before = i;
    if (set && set->longCharacterIsMember(utf8::next(text_, i))) {
      // The part ends where the separator began, and the next starts after it; the two positions
      // differ by more than one byte when the separator is not ASCII.
      parts.push_back(makeRef<NSString>(text_.substr(from, before - from)));
      from = i;
    }
  }
  parts.push_back(makeRef<NSString>(text_.substr(from)));
  return NSArray::arrayWithVector(std::move(parts));
}

Ref<NSString> NSString::lowercaseString() const { return makeRef<NSString>(mapped(text_, lowered)); }
Ref<NSString> NSString::uppercaseString() const { return makeRef<NSString>(mapped(text_, raised)); }

Ref<NSString> NSString::capitalizedString() const {
  bool wordStart = true;
  return makeRef<NSString>(mapped(text_, [&](char32_t c) {
    // The range check comes first because the cast keeps only the low byte: 0x120 would otherwise
    // look like a space.
    bool space = c < 0x80 && isSpace(char(c));
    // Only white space starts a new word, so "hELLO wORLD" becomes "Hello World" but "one-two"
    // becomes "One-two".
    char32_t result = space ? c : wordStart ? raised(c) : lowered(c);
    wordStart = space;
    return result;
  }));
}

// ---- paths ------------------------------------------------------------------------------------

Ref<NSString> NSString::lastPathComponent() const {
  std::string_view path = withoutTrailingSlashes(text_);
  // The root is its own last component; cutting after its slash would leave nothing.
  if (path == "/") return makeRef<NSString>("/");
  size_t slash = path.rfind('/');
  return makeRef<NSString>(std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
}

Ref<NSString> NSString::pathExtension() const {
  std::string_view path = withoutTrailingSlashes(text_);
  size_t start = path.rfind('/');
  start = start == std::string_view::npos ? 0 : start + 1;
  size_t dot = path.rfind('.');
  // A dot that opens the last component is part of the name, so ".profile" has no extension. In
  // "a.b/c" the dot lies before the component and does not count; "x.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot <= start) return string();
  return makeRef<NSString>(std::string(path.substr(dot + 1)));
}

Ref<NSString> NSString::stringByDeletingLastPathComponent() const {
  std::string_view path = withoutTrailingSlashes(text_);
  if (path == "/") return makeRef<NSString>("/");
  size_t slash = path.rfind('/');
  // A relative path of one component has no parent and gives an empty string.
  if (slash == std::string_view::npos) return string();
  // The parent of "/a" is the root, which the cut below would turn into an empty path.
  if (slash == 0) return makeRef<NSString>("/");
  // Trims again because components may be separated by several slashes: "a//b" is cut to "a/" and
  // then to "a".
  return makeRef<NSString>(std::string(withoutTrailingSlashes(path.substr(0, slash))));
}

Ref<NSString> NSString::stringByDeletingPathExtension() const {
  std::string_view path = withoutTrailingSlashes(text_);
  size_t start = path.rfind('/');
  start = start == std::string_view::npos ? 0 : start + 1;
  size_t dot = path.rfind('.');
  // The same test as in pathExtension, so the two methods agree on what an extension is. Trailing
  // slashes are dropped even when there is none.
  if (dot == std::string_view::npos || dot <= start) return makeRef<NSString>(std::string(path));
  return makeRef<NSString>(std::string(path.substr(0, dot)));
}

Ref<NSString> NSString::stringByAppendingPathComponent(std::string_view component) const {
  std::string joined = text_.empty() ? std::string(component) : text_ + "/" + std::string(component);
  std::string out;
  out.reserve(joined.size());
  // Runs of slashes shrink to one over the whole path, not just at the joint: "a/" with "/b" is
  // joined to "a///b" and becomes "a/b". This also shortens the double slash of a URL.
  for (char c : joined) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return makeRef<NSString>(std::string(withoutTrailingSlashes(out)));
}

Ref<NSString> NSString::stringByAppendingPathExtension(std::string_view extension) const {
  std::string_view path = withoutTrailingSlashes(text_);
  // An empty path or the root has no name to extend and is returned without the extension.
  if (path.empty() || path == "/") return makeRef<NSString>(std::string(path));
  return makeRef<NSString>(std::string(path) + "." + std::string(extension));
}

Ref<NSArray> NSString::pathComponents() const {
  std::vector<id> parts;
  if (!text_.empty() && text_[0] == '/') parts.push_back(makeRef<NSString>("/"));
  size_t from = 0;
  while (from < text_.size()) {
    size_t slash = text_.find('/', from);
    if (slash == std::string::npos) slash = text_.size();
    // Doubled slashes leave nothing between them and add no component.
    if (slash > from) parts.push_back(makeRef<NSString>(text_.substr(from, slash - from)));
    from = slash + 1;
  }
  // A trailing slash is reported as a component of its own, so "/a//b/" gives "/", "a", "b" and
  // "/". The size check keeps a lone "/" from being listed twice.
  if (text_.size() > 1 && text_.back() == '/') parts.push_back(makeRef<NSString>("/"));
  return NSArray::arrayWithVector(std::move(parts));
}

// A path that starts at a home directory with "~" counts as absolute too.
bool NSString::isAbsolutePath() const { return !text_.empty() && (text_[0] == '/' || text_[0] == '~'); }

// ---- numbers ----------------------------------------------------------------------------------

int NSString::intValue() const { return leadingInteger<int>(text_); }
NSInteger NSString::integerValue() const { return leadingInteger<NSInteger>(text_); }
long long NSString::longLongValue() const { return leadingInteger<long long>(text_); }
float NSString::floatValue() const { return float(leadingDouble(text_)); }
double NSString::doubleValue() const { return leadingDouble(text_); }

bool NSString::boolValue() const {
  size_t i = skipSpaces(text_);
  if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
  while (i < text_.size() && text_[i] == '0') ++i;
  // Looks at the first character after spaces, one sign and leading zeros: " +01" and "yes" are
  // true, "000" and "no" are false.
  return i < text_.size() && std::string_view("YyTt123456789").find(text_[i]) != std::string_view::npos;
}

// ---- percent escapes and data -----------------------------------------------------------------

Ref<NSString> NSString::stringByAddingPercentEscapesUsingEncoding(NSStringEncoding encoding) const {
  if (encoding == NSASCIIStringEncoding && !ascii_) return nullptr;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text_.size());
  // Works on the UTF-8 bytes, so one character can give several escapes: "é" becomes "%C3%A9".
  for (char c : text_) {
    auto byte = static_cast<unsigned char>(c);
    if (standsForItself(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return makeRef<NSString>(std::move(out));
}

Ref<NSString> NSString::stringByReplacingPercentEscapesUsingEncoding(NSStringEncoding encoding) const {
  std::string out;
  out.reserve(text_.size());
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] != '%') {
      out += text_[i];
      continue;
    }
    // Both digits must lie inside the text. The second is read only when the first is valid.
    int high = i + 2 < text_.size() ? hexValue(text_[i + 1]) : -1;
    int low = high >= 0 ? hexValue(text_[i + 2]) : -1;
    // One malformed escape, such as a percent sign at the end, makes the whole result null.
    if (low < 0) return nullptr;
    out += char(high * 16 + low);
    // Skips the two digits; the loop itself steps over the percent sign.
    i += 2;
  }
  // Tested after decoding, because escapes in plain ASCII text can stand for other bytes. Bytes
  // that form no valid UTF-8, such as "%FF" alone, give null in the next step.
  if (encoding == NSASCIIStringEncoding && !isAscii(out)) return nullptr;
  return stringWithUTF8String(out);
}

Ref<NSData> NSString::dataUsingEncoding(NSStringEncoding encoding) const {
  // ASCII is refused when it cannot hold the text; otherwise the stored UTF-8 bytes are handed
  // over as they are.
  if (encoding == NSASCIIStringEncoding && !ascii_) return nullptr;
  return NSData::dataWithBytes(text_.data(), text_.size());
}

// ---- object -----------------------------------------------------------------------------------

bool NSString::isEqual(const NSObject* other) const {
  auto* string = dynamic_cast<const NSString*>(other);
  // Compares the text alone; null and objects that are no strings are unequal.
  return string && string->text_ == text_;
}

// Depends on the text alone, as isEqual does, so equal strings hash alike.
size_t NSString::hash() const { return foundation_detail::hashOfText(text_); }

// Makes no new object: the result is another reference to this one.
id NSString::copy() const { return id(const_cast<NSString*>(this)); }

id NSString::mutableCopy() const { return makeRef<NSMutableString>(text_); }

namespace foundation_detail {
// NSString::hash uses the same function, so the hash of plain text matches that of a string object
// holding it, and isStringWithText gives the matching equality test.
size_t hashOfText(std::string_view text) { return std::hash<std::string_view>()(text); }
bool isStringWithText(const NSObject* object, std::string_view text) {
  auto* string = dynamic_cast<const NSString*>(object);
  return string && string->utf8() == text;
}
}  // namespace foundation_detail

// ---- registration -----------------------------------------------------------------------------

BOPBOP_REGISTER(NSString) {
  cls.classMethod<&NSString::stringWithString>("stringWithString:");
  cls.classMethod<&NSString::string>("string");
  cls.method<&NSString::length>("length");
  cls.method<&NSString::characterAtIndex>("characterAtIndex:");
  cls.method<&NSString::UTF8String>("UTF8String");
  // The lambdas here adapt arguments: a registered call passes object references, while the
  // methods take raw pointers or string views.
  cls.method("isEqualToString:",
             [](NSString* self, Ref<NSString> other) { return self->isEqualToString(other.get()); });
  // Sort descriptors look up this selector unless given another one.
  cls.method("compare:", [](NSString* self, Ref<NSString> other) { return self->compare(other.get()); });
  cls.method("caseInsensitiveCompare:",
             [](NSString* self, Ref<NSString> other) { return self->caseInsensitiveCompare(other.get()); });
  cls.method("hasPrefix:", [](NSString* self, Ref<NSString> prefix) { return self->hasPrefix(textOf(prefix)); });
  cls.method("hasSuffix:", [](NSString* self, Ref<NSString> suffix) { return self->hasSuffix(textOf(suffix)); });
  cls.method("rangeOfString:", [](NSString* self, Ref<NSString> other) { return self->rangeOfString(textOf(other)); });
  cls.method<&NSString::substringFromIndex>("substringFromIndex:");
  cls.method<&NSString::substringToIndex>("substringToIndex:");
  cls.method<&NSString::substringWithRange>("substringWithRange:");
  cls.method("stringByAppendingString:",
             [](NSString* self, Ref<NSString> other) { return self->stringByAppendingString(textOf(other)); });
  cls.method("stringByReplacingOccurrencesOfString:withString:",
             [](NSString* self, Ref<NSString> target, Ref<NSString> replacement) {
               return self->stringByReplacingOccurrencesOfStringWithString(textOf(target), textOf(replacement));
             });
  cls.method("componentsSeparatedByString:", [](NSString* self, Ref<NSString> separator) {
    return self->componentsSeparatedByString(textOf(separator));
  });
  cls.method("stringByTrimmingCharactersInSet:",
             [](NSString* self, Ref<NSCharacterSet> set) { return self->stringByTrimmingCharactersInSet(set.get()); });
  cls.method<&NSString::lowercaseString>("lowercaseString");
  cls.method<&NSString::uppercaseString>("uppercaseString");
  cls.method<&NSString::capitalizedString>("capitalizedString");
  cls.method<&NSString::lastPathComponent>("lastPathComponent");
  cls.method<&NSString::pathExtension>("pathExtension");
  cls.method<&NSString::stringByDeletingLastPathComponent>("stringByDeletingLastPathComponent");
  cls.method<&NSString::stringByDeletingPathExtension>("stringByDeletingPathExtension");
  cls.method("stringByAppendingPathComponent:", [](NSString* self, Ref<NSString> component) {
    return self->stringByAppendingPathComponent(textOf(component));
  });
  cls.method("stringByAppendingPathExtension:", [](NSString* self, Ref<NSString> extension) {
    return self->stringByAppendingPathExtension(textOf(extension));
  });
  cls.method<&NSString::pathComponents>("pathComponents");
  cls.method<&NSString::intValue>("intValue");
  cls.method<&NSString::integerValue>("integerValue");
  cls.method<&NSString::floatValue>("floatValue");
  cls.method<&NSString::doubleValue>("doubleValue");
  cls.method<&NSString::boolValue>("boolValue");
  cls.method<&NSString::dataUsingEncoding>("dataUsingEncoding:");
}
