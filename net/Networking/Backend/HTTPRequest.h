#pragma once
// One URL download into memory: reports the end to a target through a done or an error action
// (each takes the request) and to an optional delegate, and keeps a percentage of progress.
// While loading the request keeps itself alive, so its starter may let go of it.
//
// A server error (status above 499) posts kBackendConnectionFailureNotification and still runs
// the done action with the body; a transport failure posts it and runs the error action with
// whatever arrived; a cancelled request reports nothing.
//
// HTTPPostRequest makes its request anew on every use instead of keeping one.

#include <cstdint>

#include "platform/foundation/NSMutableData.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLRequest.h"
#include "platform/runtime/NSObject.h"

class HTTPRequest;
class NSError;
class NSURL;

// "BackendConnectionFailureNotification", posted with a nil object; nothing observes it.
extern const char* const kBackendConnectionFailureNotification;
void postBackendConnectionFailure();  // on the calling thread

// What a request's delegate object implements; the progress report is optional.
class HTTPRequestDelegate {
 public:
  virtual ~HTTPRequestDelegate() = default;
  virtual void httpRequestDidFinishLoading(HTTPRequest* request) = 0;
  virtual void httpRequestDidFailWithError(HTTPRequest* request, NSError* error) = 0;
  virtual void httpRequestChangedCompleteProgress(HTTPRequest*, uint32_t) {}
};

class HTTPRequest : public NSObject, public NSURLConnectionDelegate {
  BOPBOP_CLASS(HTTPRequest, NSObject)

  HTTPRequest() = default;
  explicit HTTPRequest(Ref<NSURL> url);
  explicit HTTPRequest(Ref<NSURLRequest> request);
  ~HTTPRequest() override;
  static Ref<HTTPRequest> dataWithURL(const Ref<NSURL>& url);
  static Ref<HTTPRequest> dataWithRequest(const Ref<NSURLRequest>& request);

  // The request owns the target until the request goes away.
  void setTargetDoneActionErrorAction(const id& target, Selector doneAction, Selector errorAction);
  void startRequest();  // nothing while loading
  void cancelRequest();

  // For a request made from a URL: a request for it with the protocol's cache policy and the
  // transfer idle timeout and reply length limit of the settings, made once.
  virtual Ref<NSURLRequest> request();
  const Ref<NSURL>& url() const noexcept { return url_; }
  const Ref<NSMutableData>& data() const noexcept { return data_; }
  bool loading() const noexcept { return connection_ != nullptr; }
  bool determinateLength() const noexcept { return expectedContentLength_ > 0; }
  uint32_t completeProgress() const noexcept { return completeProgress_; }

  id delegate() const { return delegate_.lock(); }  // not retained
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  const id& object() const noexcept { return object_; }
  void setObject(id object) { object_ = std::move(object); }

 protected:
  Ref<NSURLRequest> requestForURL() const;

 // The connection's reports (public only so the connection can find them).
  void connectionDidReceiveResponse(NSURLConnection*, NSHTTPURLResponse* response) override;
  void connectionDidReceiveData(NSURLConnection*, NSData* data) override;
  void connectionDidFinishLoading(NSURLConnection*) override;
  void connectionDidFailWithError(NSURLConnection*, NSError* error) override;

 private:
  void updateProgress();
  void endConnection();

  id target_;
  Selector doneAction_;
  Selector errorAction_;
  id object_;
  Ref<NSURLRequest> request_;
  Ref<NSURL> url_;
  Ref<NSURLConnection> connection_;
  Ref<NSMutableData> data_ = NSMutableData::data();
  bool sentProgressOnce_ = false;
  int64_t expectedContentLength_ = 0;
  int64_t receivedContentLength_ = 0;
  uint32_t completeProgress_ = 0;
  Weak<NSObject> delegate_;
  Ref<HTTPRequest> keepAlive_;  // the one extra reference while loading
};

class HTTPPostRequest : public HTTPRequest {
  BOPBOP_CLASS(HTTPPostRequest, HTTPRequest)

  using HTTPRequest::HTTPRequest;
  Ref<NSURLRequest> request() override { return requestForURL(); }
};
