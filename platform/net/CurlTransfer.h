#pragma once
// One HTTP transfer on a curl easy handle, set up from an NSURLRequest; shared by the run-loop
// connections and the synchronous send.
//
// What every transfer refuses: schemes other than http and https (redirects too), a redirect
// from https to http, plain http off this machine when the request asks for that, a reply longer
// than the request's limit, and a stall longer than its timeout. Certificates are checked.
// Nothing of the body is ever logged.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURLRequest.h"
#include "platform/runtime/NSObject.h"

class NSError;
struct CurlLibrary;

class CurlTransfer {
 public:
  // Called from inside curl: the reply head once it is final, then the body in chunks.
  struct Receiver {
    std::function<void(Ref<NSHTTPURLResponse> response)> response;
    std::function<void(const char* bytes, size_t length)> data;
  };

  CurlTransfer(Ref<NSURLRequest> request, Receiver receiver);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Nil when the request can be sent; else why not (a bad or unsupported URL, no libcurl).
  Ref<NSError> refusal() const { return refusal_; }
  CURL* easyHandle() const noexcept { return easy_; }
  const CurlLibrary& library() const noexcept { return *curl_; }

  // Runs the whole transfer on this thread: the error, nil on success.
  Ref<NSError> perform();
  // After curl reports the end with `result`: the error (nil on success). Also delivers the head
  // of a reply without a body.
  Ref<NSError> finish(CURLcode result);

  // The head as it stands (the last response seen).
  Ref<NSHTTPURLResponse> currentResponse() const;

 private:
  static size_t onHeader(char* bytes, size_t size, size_t count, void* self);
  static size_t onBody(char* bytes, size_t size, size_t count, void* self);
  static int onProgress(void* self, curl_off_t downloaded, curl_off_t, curl_off_t uploaded, curl_off_t);
  static int onConnected(void* self, char* primaryIP, char* localIP, int primaryPort, int localPort);
  template <class Value>
  void setOption(CURLoption option, Value value) const;
  void deliverHeadOnce();
  Ref<NSError> errorFor(CURLcode result) const;

  Ref<NSURLRequest> request_;
  Ref<NSObject> body_;  // keeps the posted bytes alive
  Receiver receiver_;
  const CurlLibrary* curl_ = nullptr;  // nil when it cannot be loaded: then the transfer is refused
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  Ref<NSError> refusal_;
  NSHTTPURLResponse::HeaderFields headers_;
  bool headDelivered_ = false;
  int64_t received_ = 0;
  bool overLimit_ = false;
  bool refusedCleartext_ = false;
  double idleLimit_ = 0;
  std::chrono::steady_clock::time_point lastActivity_;
  curl_off_t downloaded_ = 0;
  curl_off_t uploaded_ = 0;
  bool stalled_ = false;
  char errorText_[CURL_ERROR_SIZE] = {};
};

// An IPv4 address in 127.0.0.0/8, "::1" or an IPv4-mapped loopback address, as text.
bool isLoopbackAddress(const char* text);
