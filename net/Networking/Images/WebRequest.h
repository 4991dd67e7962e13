#pragma once
// One fetch of one URL into memory, over the network (60 s time-out, at most the reply length of
// the service settings) or from a file. Subclasses hear the end through three hooks. A status of
// 400 or more fails with domain "HTTP" and the status as code; a file URL is read at once and
// completes on the next turn of the run loop.

#include <cstdint>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/runtime/NSObject.h"

class WebRequest : public NSObject, public NSURLConnectionDelegate {
  BOPBOP_CLASS(WebRequest, NSObject)

  static constexpr double kTimeoutInterval = 60.0;

  WebRequest() = default;
  explicit WebRequest(const Ref<NSURL>& url) { setUrl(url); }

  // Nothing while a connection runs.
  void fetch();
  void cancel();
  bool isFetching() const noexcept { return connection_ != nullptr; }

  const Ref<NSURL>& url() const noexcept { return url_; }
  virtual void setUrl(const Ref<NSURL>& url) { url_ = url; }
  const Ref<NSError>& err() const noexcept { return err_; }
  const Ref<NSMutableData>& receivedData() const noexcept { return receivedData_; }
  int32_t statusCode() const noexcept { return statusCode_; }

  virtual void fetchComplete() {}
  virtual void fetchFailed(NSError*) {}
  virtual void fetchCancelled() {}

 protected:
  void connectionDidReceiveResponse(NSURLConnection*, NSHTTPURLResponse* response) override;
  void connectionDidReceiveData(NSURLConnection*, NSData* data) override;
  void connectionDidFinishLoading(NSURLConnection*) override;
  void connectionDidFailWithError(NSURLConnection*, NSError* error) override;

 private:
  void endConnection();

  Ref<NSMutableData> receivedData_;
  Ref<NSURL> url_;
  int32_t statusCode_ = 0;
  Ref<NSURLConnection> connection_;
  Ref<NSError> err_;
};
