#include "platform/net/NSHTTPURLResponse.h"

#include <algorithm>
#include <strings.h>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/ClassBuilder.h"

Ref<NSString> NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
  auto found = std::find_if(headers_.begin(), headers_.end(), [&](const auto& entry) {
    return entry.first.size() == field.size() && strncasecmp(entry.first.data(), field.data(), field.size()) == 0;
  });
  return found == headers_.end() ? nullptr : NSString::stringWithUTF8String(found->second);
}

BOPBOP_REGISTER(NSHTTPURLResponse) {
  cls.method<&NSHTTPURLResponse::statusCode>("statusCode");
  cls.method<&NSHTTPURLResponse::expectedContentLength>("expectedContentLength");
}
