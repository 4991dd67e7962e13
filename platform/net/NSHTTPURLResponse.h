#pragma once
// The head of an HTTP reply: the address it finally came from (after redirects), the status
// code, the length the server announced and the header fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/NSObject.h"

class NSString;

// Header field names compare without case.
bool sameHeaderFieldName(std::string_view a, std::string_view b);

// expectedContentLength when the server announced none.
inline constexpr int64_t NSURLResponseUnknownLength = -1;

class NSHTTPURLResponse : public NSObject {
  BOPBOP_CLASS(NSHTTPURLResponse, NSObject)

  using HeaderFields = std::vector<std::pair<std::string, std::string>>;

  NSHTTPURLResponse() = default;
  NSHTTPURLResponse(Ref<NSURL> url, NSInteger statusCode, int64_t expectedContentLength, HeaderFields headers)
      : url_(std::move(url)), statusCode_(statusCode), expectedContentLength_(expectedContentLength),
        headers_(std::move(headers)) {}

  const Ref<NSURL>& URL() const noexcept { return url_; }
  NSInteger statusCode() const noexcept { return statusCode_; }
  int64_t expectedContentLength() const noexcept { return expectedContentLength_; }
  const HeaderFields& allHeaderFields() const noexcept { return headers_; }
  Ref<NSString> valueForHTTPHeaderField(std::string_view field) const;  // nil when absent; no case

 private:
  Ref<NSURL> url_;
  NSInteger statusCode_ = 0;
  int64_t expectedContentLength_ = NSURLResponseUnknownLength;
  HeaderFields headers_;
};
