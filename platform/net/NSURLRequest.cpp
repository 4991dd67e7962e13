#include "platform/net/NSURLRequest.h"

#include <algorithm>
#include <strings.h>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

bool sameField(const std::string& a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

NSURLRequest::NSURLRequest(Ref<NSURL> url, NSURLRequestCachePolicy cachePolicy, NSTimeInterval timeoutInterval)
    : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

Ref<NSURLRequest> NSURLRequest::requestWithURL(const Ref<NSURL>& url) {
  return makeRef<NSURLRequest>(url, NSURLRequestUseProtocolCachePolicy, kDefaultURLRequestTimeout);
}

Ref<NSString> NSURLRequest::valueForHTTPHeaderField(std::string_view field) const {
  auto found = std::find_if(headers_.begin(), headers_.end(), [&](const auto& entry) { return sameField(entry.first, field); });
  return found == headers_.end() ? nullptr : NSString::stringWithUTF8String(found->second);
}

id NSURLRequest::copy() const {
  auto copy = makeRef<NSURLRequest>(url_, cachePolicy_, timeoutInterval_);
  copy->method_ = method_;
  copy->body_ = body_;
  copy->headers_ = headers_;
  copy->maximumResponseLength_ = maximumResponseLength_;
  copy->transportSecurity_ = transportSecurity_;
  return copy;
}

id NSURLRequest::mutableCopy() const {
  auto copy = makeRef<NSMutableURLRequest>(url_, cachePolicy_, timeoutInterval_);
  copy->setHTTPMethod(method_);
  copy->setHTTPBody(body_);
  for (const auto& [field, value] : headers_) copy->setValueForHTTPHeaderField(value, field);
  copy->setMaximumResponseLength(maximumResponseLength_);
  copy->setTransportSecurity(transportSecurity_);
  return copy;
}

Ref<NSMutableURLRequest> NSMutableURLRequest::requestWithURL(const Ref<NSURL>& url) {
  return requestWithURLCachePolicyTimeoutInterval(url, NSURLRequestUseProtocolCachePolicy, kDefaultURLRequestTimeout);
}

Ref<NSMutableURLRequest> NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(
    const Ref<NSURL>& url, NSURLRequestCachePolicy cachePolicy, NSTimeInterval timeoutInterval) {
  return makeRef<NSMutableURLRequest>(url, cachePolicy, timeoutInterval);
}

void NSMutableURLRequest::setHTTPBody(Ref<NSData> body) {
  // Immutable data is shared; mutable data is copied so later changes do not reach a transfer.
  bool immutable = body && body->isMemberOfClass(NSData::staticClass());
  body_ = immutable || !body ? std::move(body) : NSData::dataWithData(body);
}

void NSMutableURLRequest::setValueForHTTPHeaderField(std::string value, std::string_view field) {
  std::erase_if(headers_, [&](const auto& entry) { return sameField(entry.first, field); });
  if (!value.empty()) headers_.emplace_back(std::string(field), std::move(value));
}

BOPBOP_REGISTER(NSURLRequest) {}
BOPBOP_REGISTER(NSMutableURLRequest) {}
