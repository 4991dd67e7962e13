/*
 * Looks up reply header fields without regard to case and registers two getters with the runtime.
 */
#include "platform/net/NSHTTPURLResponse.h"

#include <algorithm>
#include <strings.h>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/ClassBuilder.h"

// Comparing sizes first keeps "Content" from matching "Content-Type" and keeps strncasecmp inside
// both views.
bool sameHeaderFieldName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The first match wins: of two Set-Cookie fields only the first is returned.
Ref<NSString> NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
  auto found = std::find_if(headers_.begin(), headers_.end(),
                            [&](const auto& entry) { return sameHeaderFieldName(entry.first, field); });
  return found == headers_.end() ? nullptr : NSString::stringWithUTF8String(found->second);
}

BOPBOP_REGISTER(NSHTTPURLResponse) {
  cls.method<&NSHTTPURLResponse::statusCode>("statusCode");
  cls.method<&NSHTTPURLResponse::expectedContentLength>("expectedContentLength");
}
