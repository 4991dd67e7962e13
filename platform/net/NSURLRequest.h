#pragma once
// A URL request: address, method, header fields, body, cache policy and idle timeout, plus the
// two limits this platform adds for replies that come from outside: the most bytes a reply may
// have, and whether plain http may leave the machine.
//
// NSMutableURLRequest is the same object with setters; a transfer keeps the body it started with
// even when the request is changed later.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/CurrentTime.h"
#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/NSObject.h"


enum NSURLRequestCachePolicy : NSUInteger {
  NSURLRequestUseProtocolCachePolicy = 0,
  NSURLRequestReloadIgnoringLocalCacheData = 1,
  NSURLRequestReloadIgnoringLocalAndRemoteCacheData = 4,
};

// Who may be reached over plain http; https is always allowed (with certificates checked).
enum class URLTransportSecurity {
  kAnyHost,       // plain http anywhere (no secrets travel)
  kLoopbackOnly,  // plain http only to an address of this machine, checked after each connect
};

inline constexpr NSTimeInterval kDefaultURLRequestTimeout = 60.0;

class NSURLRequest : public NSObject {
  BOPBOP_CLASS(NSURLRequest, NSObject)

  NSURLRequest() = default;
  NSURLRequest(Ref<NSURL> url, NSURLRequestCachePolicy cachePolicy, NSTimeInterval timeoutInterval);

  const Ref<NSURL>& URL() const noexcept { return url_; }
  const std::string& HTTPMethod() const noexcept { return method_; }
  const Ref<NSData>& HTTPBody() const noexcept { return body_; }  // nil without one
  NSURLRequestCachePolicy cachePolicy() const noexcept { return cachePolicy_; }
  // Seconds without any bytes moving after which the transfer fails; no limit on the total.
  NSTimeInterval timeoutInterval() const noexcept { return timeoutInterval_; }
  // Header fields in the order they were set; names compare without case.
  const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const noexcept { return headers_; }
  // 0: no limit. A reply with more bytes fails as a transport error.
  int64_t maximumResponseLength() const noexcept { return maximumResponseLength_; }
  URLTransportSecurity transportSecurity() const noexcept { return transportSecurity_; }

 protected:
  Ref<NSURL> url_;
  std::string method_ = "GET";
  Ref<NSData> body_;
  NSURLRequestCachePolicy cachePolicy_ = NSURLRequestUseProtocolCachePolicy;
  NSTimeInterval timeoutInterval_ = kDefaultURLRequestTimeout;
  std::vector<std::pair<std::string, std::string>> headers_;
  int64_t maximumResponseLength_ = 0;
  URLTransportSecurity transportSecurity_ = URLTransportSecurity::kAnyHost;
};

class NSMutableURLRequest : public NSURLRequest {
  BOPBOP_CLASS(NSMutableURLRequest, NSURLRequest)

  using NSURLRequest::NSURLRequest;
  static Ref<NSMutableURLRequest> requestWithURL(const Ref<NSURL>& url);
  static Ref<NSMutableURLRequest> requestWithURLCachePolicyTimeoutInterval(const Ref<NSURL>& url,
                                                                           NSURLRequestCachePolicy cachePolicy,
                                                                           NSTimeInterval timeoutInterval);

  void setURL(Ref<NSURL> url) { url_ = std::move(url); }
  void setHTTPMethod(std::string method) { method_ = std::move(method); }
  void setHTTPBody(Ref<NSData> body);  // kept as an immutable copy
  void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
  void setTimeoutInterval(NSTimeInterval seconds) { timeoutInterval_ = seconds; }
  // Replaces a field of the same name (without case); an empty value removes it.
  void setValueForHTTPHeaderField(std::string value, std::string_view field);
  void setMaximumResponseLength(int64_t bytes) { maximumResponseLength_ = bytes; }
  void setTransportSecurity(URLTransportSecurity security) { transportSecurity_ = security; }
};
