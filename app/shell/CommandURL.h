#pragma once
// Reading the parts of a command URL of the application's own scheme ("bopbop://play/id/1"):
// the command's remainder, the raw path, the pop-up's text, and web addresses, the only kind a
// command may hand on to be opened. Every command URL may come from anywhere (pages, mail, other
// programs), so nothing here trusts it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"

namespace command_url {

// The resource specifier without "//<command>/", the command in any case; nil when the URL does
// not start so.
Ref<NSString> remainderAfterCommand(const NSURL& url, std::string_view command);

// The path as written (escapes kept), without its leading "/"; empty when there is none.
std::string rawPathWithoutLeadingSlash(const NSURL& url);

// A URL made from the text when its scheme is http or https (any case); nil otherwise.
Ref<NSURL> webURL(const Ref<NSString>& text);

struct PopupText {
  std::string message;
  std::string title;
};
// "+" as a blank, escapes resolved, then message "___" title (title optional); nullopt when the
// escapes do not decode.
std::optional<PopupText> popupText(std::string_view rawPath);

}  // namespace command_url
