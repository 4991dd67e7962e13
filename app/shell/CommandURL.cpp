/*
 * Takes command URLs apart as text, working on the resource specifier, and returns null, nullopt
 * or an empty string when the input does not fit. The pop-up parser takes a raw path with its
 * escapes intact, since it decodes them itself.
 */
#include "app/shell/CommandURL.h"

#include <algorithm>
#include <cctype>

namespace command_url {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // std::tolower is undefined for negative values, which a plain char can hold for
           // non-ASCII bytes.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

Ref<NSString> remainderAfterCommand(const NSURL& url, std::string_view command) {
  const Ref<NSString> specifier = url.resourceSpecifier();
  // For "play", "//play/id/1" leaves "id/1"; the closing slash keeps "//player/1" from matching.
  const std::string prefix = "//" + std::string(command) + "/";
  const std::string text = specifier ? specifier->utf8() : std::string();
  if (!startsWithIgnoringCase(text, prefix)) return nullptr;
  return NSString::stringWithUTF8String(text.substr(prefix.size()));
}

std::string rawPathWithoutLeadingSlash(const NSURL& url) {
  const Ref<NSString> specifier = url.resourceSpecifier();
  std::string_view text = specifier ? std::string_view(specifier->utf8()) : std::string_view();
  if (text.starts_with("//")) {
    // The search starts after the two slashes: "//play/id/1?x" becomes "/id/1?x", and in the end
    // "id/1".
    const size_t pathStart = text.find_first_of("/?#", 2);
    text = pathStart == std::string_view::npos ? std::string_view() : text.substr(pathStart);
  }
  text = text.substr(0, std::min(text.find_first_of("?#"), text.size()));
  if (text.starts_with("/")) text.remove_prefix(1);
  return std::string(text);
}

Ref<NSURL> webURL(const Ref<NSString>& text) {
  if (!text || text->length() == 0) return nullptr;
  const Ref<NSURL> url = NSURL::URLWithString(text->utf8());
  const Ref<NSString> scheme = url ? url->scheme() : nullptr;
  if (!scheme) return nullptr;
  const std::string lower = scheme->lowercaseString()->utf8();
  return lower == "http" || lower == "https" ? url : nullptr;
}

std::optional<PopupText> popupText(std::string_view rawPath) {
  std::string spaced;
  for (char c : rawPath) {
    if (c == '+') {
      // Replaced before decoding, so an escaped plus survives: "a+b%2Bc" becomes "a b+c".
      spaced += "%20";
    } else {
      spaced += c;
    }
  }
  const Ref<NSString> encoded = NSString::stringWithUTF8String(spaced);
  const Ref<NSString> decoded = encoded ? encoded->stringByReplacingPercentEscapesUsingEncoding(NSUTF8StringEncoding) : nullptr;
  if (!decoded) return std::nullopt;
  const std::string text = decoded->utf8();
  const size_t split = text.find("___");
  if (split == std::string::npos) return PopupText{text, ""};
  // The title is the second part only, as a split at every "___" would give it.
  const std::string rest = text.substr(split + 3);
  // "Hi___Yo___x" gives the message "Hi" and the title "Yo"; the rest is dropped.
  return PopupText{text.substr(0, split), rest.substr(0, rest.find("___"))};
}

}  // namespace command_url
