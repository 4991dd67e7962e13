/*
 * Splits URL text into parts, resolves relative references and builds text again from parts.
 * parse() checks and divides the text, assemble() is its counterpart, and an NSURL holds both the
 * text and the parts, which therefore have to describe the same URL. Parts stay percent-escaped as
 * written; user, password, host and path are decoded when asked for, while query and fragment are
 * returned raw. Text that does not parse gives a null URL.
 */
#include "platform/foundation/NSURL.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <functional>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Every byte is a URL character, and every "%" starts an escape.
bool hasOnlyUrlCharacters(std::string_view text) {
  // "%" is missing here because it is accepted only together with two hex digits. A space, a quote
  // or a backslash makes the whole text invalid.
  static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // The length test comes first so that a cut-off escape such as "%4" at the end is refused
      // without reading past the text.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
    } else if (!std::isalnum(c) && kAllowed.find(char(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

size_t schemeLength(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':') return i;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

std::optional<NSURL::Parts> parse(std::string_view text) {
  if (text.empty() || !hasOnlyUrlCharacters(text)) return std::nullopt;
  NSURL::Parts parts;
  size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    if (text.find('#', hash + 1) != std::string_view::npos) return std::nullopt;
    // A trailing "#" gives an empty fragment, which differs from none: assemble() writes the "#"
    // back. An empty query behaves the same way.
    parts.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (size_t length = schemeLength(text)) {
    parts.scheme = std::string(text.substr(0, length));
    text.remove_prefix(length + 1);
  }
  size_t question = text.find('?');
  if (question != std::string_view::npos) {
    parts.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  if (text.starts_with("//")) {
    parts.hasAuthority = true;
    text.remove_prefix(2);
    size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    // The last "@" ends the user info and the first colon inside it ends the user name, so a
    // password may contain colons.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      std::string_view userInfo = authority.substr(0, at);
      size_t colon = userInfo.find(':');
      parts.user = std::string(userInfo.substr(0, colon));
      if (colon != std::string_view::npos) parts.password = std::string(userInfo.substr(colon + 1));
      authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // Brackets let a host contain colons: "[::1]:80" gives host ::1 and port 80. They are not
    // stored; assemble() restores them when it finds a colon in the host.
    if (authority.starts_with("[")) {
      size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      host = authority.substr(1, close - 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty() && after[0] != ':') return std::nullopt;
      if (!after.empty()) port = after.substr(1);
    } else {
      if (authority.find_first_of("[]") != std::string_view::npos) return std::nullopt;
      size_t colon = authority.rfind(':');
      if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
      }
    }
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    parts.host = std::string(host);
    // An empty port, as in "h:", is treated as none, so a URL assembled from these parts loses the
    // colon.
    if (!port.empty()) parts.port = std::string(port);
  } else if (text.find_first_of("[]") != std::string_view::npos) {
    return std::nullopt;
  }
  parts.path = std::string(text);
  return parts;
}

// The standard removal of "." and ".." segments from a path.
std::string withoutDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  bool absolute = path.starts_with("/");
  bool directory = false;
  size_t from = absolute ? 1 : 0;
  // The bound includes the end so that a trailing slash yields an empty last segment, which keeps
  // the slash in "/a/".
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    std::string_view segment =
        path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
    directory = segment == "." || segment == "..";
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  // A final "." or ".." names a folder, so the result ends in a slash.
  if (directory && !out.empty() && out.back() != '/') out += '/';
  return out;
}

// Writes a separator just for the parts that are present. The path brings its own leading slash.
std::string assemble(const NSURL::Parts& parts) {
  std::string text;
  if (parts.scheme) text += *parts.scheme + ":";
  if (parts.hasAuthority) {
    text += "//";
    if (parts.user) {
      text += *parts.user;
      if (parts.password) text += ":" + *parts.password;
      text += "@";
    }
    if (parts.host) text += parts.host->find(':') != std::string::npos ? "[" + *parts.host + "]" : *parts.host;
    if (parts.port) text += ":" + *parts.port;
  }
  text += parts.path;
  if (parts.query) text += "?" + *parts.query;
  if (parts.fragment) text += "#" + *parts.fragment;
  return text;
}

Ref<NSString> optionalString(const std::optional<std::string>& text) {
  return text ? makeRef<NSString>(*text) : nullptr;
}

Ref<NSString> decoded(const std::string& text) {
  return makeRef<NSString>(text)->stringByReplacingPercentEscapesUsingEncoding(NSUTF8StringEncoding);
}

// Escapes byte by byte, so "a b%" becomes "a%20b%25"; input that is already escaped is escaped
// again. "?" and "#" are escaped because they would otherwise end the path, while "/" stays a
// separator.
std::string escapedPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace

Ref<NSURL> NSURL::URLWithString(std::string_view text) {
  auto parts = parse(text);
  return parts ? makeRef<NSURL>(std::string(text), std::move(*parts)) : nullptr;
}

Ref<NSURL> NSURL::URLWithStringRelativeToURL(std::string_view text, const Ref<NSURL>& base) {
  if (!base) return URLWithString(text);
  auto reference = parse(text);
  // parse() refuses empty text, but as a reference it is valid and means the base without its
  // fragment.
  if (!reference && !text.empty()) return nullptr;
  Parts relative = reference ? std::move(*reference) : Parts();
  if (relative.scheme) return URLWithString(text);
  Parts target = base->parts_;
  // The fragment is never inherited, whichever branch follows.
  target.fragment = relative.fragment;
  if (relative.hasAuthority) {
    target.hasAuthority = true;
    target.user = relative.user;
    target.password = relative.password;
    target.host = relative.host;
    target.port = relative.port;
    target.path = withoutDotSegments(relative.path);
    target.query = relative.query;
  } else if (relative.path.empty()) {
    // A bare "?x" keeps the base path and replaces the query; with neither path nor query the base
    // query stays.
    if (relative.query) target.query = relative.query;
  } else {
    if (relative.path.starts_with("/")) {
      target.path = withoutDotSegments(relative.path);
    } else {
      std::string merged;
      if (target.hasAuthority && target.path.empty()) {
        merged = "/" + relative.path;
      } else {
        // The last segment of the base is replaced, so the base path is kept up to and including
        // its final slash.
        size_t slash = target.path.rfind('/');
        merged = (slash == std::string::npos ? std::string() : target.path.substr(0, slash + 1)) + relative.path;
      }
      target.path = withoutDotSegments(merged);
    }
    target.query = relative.query;
  }
  std::string resolved = assemble(target);
  return makeRef<NSURL>(std::move(resolved), std::move(target));
}

Ref<NSURL> NSURL::fileURLWithPath(std::string_view path) {
  std::string absolute(path);
  if (!absolute.starts_with("/")) {
    char folder[PATH_MAX];
    // A relative path is taken from the working directory, or from the root if that cannot be
    // read.
    std::string base = getcwd(folder, sizeof folder) ? folder : "/";
    absolute = makeRef<NSString>(base)->stringByAppendingPathComponent(absolute)->utf8();
  }
  return URLWithString("file://" + escapedPath(absolute));
}

Ref<NSString> NSURL::absoluteString() const { return makeRef<NSString>(text_); }
Ref<NSString> NSURL::scheme() const { return optionalString(parts_.scheme); }

Ref<NSString> NSURL::resourceSpecifier() const {
  return makeRef<NSString>(parts_.scheme ? text_.substr(parts_.scheme->size() + 1) : text_);
}

Ref<NSString> NSURL::user() const { return parts_.user ? decoded(*parts_.user) : nullptr; }
Ref<NSString> NSURL::password() const { return parts_.password ? decoded(*parts_.password) : nullptr; }
Ref<NSString> NSURL::host() const { return parts_.host ? decoded(*parts_.host) : nullptr; }

Ref<NSNumber> NSURL::port() const {
  return parts_.port ? NSNumber::numberWithLongLong(makeRef<NSString>(*parts_.port)->longLongValue()) : nullptr;
}

Ref<NSString> NSURL::path() const {
  // Trailing slashes go before decoding, so an escaped slash at the end survives; a lone "/" is
  // kept. "/a/b/" gives "/a/b", and lastPathComponent(), which builds on this, gives "b".
  std::string path = parts_.path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return decoded(path);
}

Ref<NSArray> NSURL::pathComponents() const {
  Ref<NSString> decodedPath = path();
  // Decoding may give null, and the result is then an empty array; the two methods below return an
  // empty string in that case.
  return decodedPath ? decodedPath->pathComponents() : NSArray::array();
}

Ref<NSString> NSURL::lastPathComponent() const {
  Ref<NSString> decodedPath = path();
  return decodedPath ? decodedPath->lastPathComponent() : NSString::string();
}

Ref<NSString> NSURL::pathExtension() const {
  Ref<NSString> decodedPath = path();
  return decodedPath ? decodedPath->pathExtension() : NSString::string();
}

Ref<NSString> NSURL::query() const { return optionalString(parts_.query); }
Ref<NSString> NSURL::fragment() const { return optionalString(parts_.fragment); }

bool NSURL::isFileURL() const {
  // Schemes keep the case they were written in, so "FILE:" has to match too.
  return parts_.scheme && makeRef<NSString>(*parts_.scheme)->caseInsensitiveCompare("file"_ns.get()) == NSOrderedSame;
}

Ref<NSURL> NSURL::URLByAppendingPathComponent(std::string_view component) const {
  Parts parts = parts_;
  // Adds a slash only where none is there, so "/dir" and "/dir/" both lead to "/dir/x". Query and
  // fragment are carried over behind the longer path.
  if (parts.path.empty() || parts.path.back() != '/') parts.path += '/';
  parts.path += escapedPath(component);
  std::string text = assemble(parts);
  return makeRef<NSURL>(std::move(text), std::move(parts));
}

bool NSURL::isEqual(const NSObject* other) const {
  auto* url = dynamic_cast<const NSURL*>(other);
  return url && url->text_ == text_;
}

size_t NSURL::hash() const { return std::hash<std::string>()(text_); }

// Makes these methods callable by selector name; a colon in the name stands for an argument.
BOPBOP_REGISTER(NSURL) {
  cls.classMethod("URLWithString:", [](Ref<NSString> text) { return NSURL::URLWithString(textOf(text)); });
  cls.classMethod("fileURLWithPath:", [](Ref<NSString> path) { return NSURL::fileURLWithPath(textOf(path)); });
  cls.method<&NSURL::absoluteString>("absoluteString");
  cls.method<&NSURL::scheme>("scheme");
  cls.method<&NSURL::host>("host");
  cls.method<&NSURL::port>("port");
  cls.method<&NSURL::path>("path");
  cls.method<&NSURL::pathComponents>("pathComponents");
  cls.method<&NSURL::query>("query");
  cls.method<&NSURL::fragment>("fragment");
  cls.method<&NSURL::resourceSpecifier>("resourceSpecifier");
  cls.method<&NSURL::lastPathComponent>("lastPathComponent");
  cls.method<&NSURL::isFileURL>("isFileURL");
}
