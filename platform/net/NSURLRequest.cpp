/*
 * Builds mutable requests and implements the two setters that do more than assign. Both creation
 * methods end in the same constructor, the shorter one filling in the protocol cache policy and
 * the default timeout.
 */
#include "platform/net/NSURLRequest.h"

#include <algorithm>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/runtime/ClassBuilder.h"

NSURLRequest::NSURLRequest(Ref<NSURL> url, NSURLRequestCachePolicy cachePolicy, NSTimeInterval timeoutInterval)
    : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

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
  // The class test is exact, so an instance of a subclass is copied too; nil passes through and
  // clears the body.
  body_ = immutable || !body ? std::move(body) : NSData::dataWithData(body);
}

void NSMutableURLRequest::setValueForHTTPHeaderField(std::string value, std::string_view field) {
  // Erasing first keeps names unique but moves a replaced field to the end: with Accept and Range
  // set, setting "accept" leaves Range, accept.
  std::erase_if(headers_, [&](const auto& entry) { return sameHeaderFieldName(entry.first, field); });
  if (!value.empty()) headers_.emplace_back(std::string(field), std::move(value));
}

BOPBOP_REGISTER(NSURLRequest) {}
BOPBOP_REGISTER(NSMutableURLRequest) {}
