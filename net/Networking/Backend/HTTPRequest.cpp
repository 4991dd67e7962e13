/*
 * Loads one URL into memory by way of an NSURLConnection that reports back to this object.
 * startRequest clears the old state and opens the connection; the response head sets the expected
 * length, each chunk is appended to data_, and updateProgress turns the two lengths into a
 * percentage. At the end the target's action runs first, then the delegate is told, and
 * endConnection lets go of the connection and of the reference the request holds on itself.
 */
#include "net/Networking/Backend/HTTPRequest.h"

#include <cmath>

#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/SelectorCall.h"
#include "platform/runtime/ClassBuilder.h"

const char* const kBackendConnectionFailureNotification = "BackendConnectionFailureNotification";

void postBackendConnectionFailure() {
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(kBackendConnectionFailureNotification, nullptr);
}

HTTPRequest::HTTPRequest(Ref<NSURL> url) : url_(std::move(url)) {}

HTTPRequest::HTTPRequest(Ref<NSURLRequest> request) : request_(std::move(request)) {
  if (request_) url_ = request_->URL();
}

HTTPRequest::~HTTPRequest() {
  if (connection_) connection_->cancel();
}

Ref<HTTPRequest> HTTPRequest::dataWithURL(const Ref<NSURL>& url) { return makeRef<HTTPRequest>(url); }

Ref<HTTPRequest> HTTPRequest::dataWithRequest(const Ref<NSURLRequest>& request) {
  return makeRef<HTTPRequest>(request);
}

void HTTPRequest::setTargetDoneActionErrorAction(const id& target, Selector doneAction, Selector errorAction) {
  target_ = target;
  doneAction_ = doneAction;
  errorAction_ = errorAction;
}

Ref<NSURLRequest> HTTPRequest::requestForURL() const {
  // Without a URL there is nothing to build from, so the stored request is handed back, which may
  // be nil.
  if (!url_) return request_;
  auto request = NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(url_, NSURLRequestUseProtocolCachePolicy,
                                                                               ServiceSettings::transferIdleTimeout());
  request->setMaximumResponseLength(ServiceSettings::maximumReplyLength());  // the whole body is held in memory
  return request;
}

Ref<NSURLRequest> HTTPRequest::request() {
  if (!request_) request_ = requestForURL();
  return request_;
}

void HTTPRequest::startRequest() {
  if (connection_) return;
  // Clears what an earlier run left, so a finished or cancelled request can start again. The data
  // object itself is reused, so whoever kept data() sees it emptied.
  data_->setLength(0);
  expectedContentLength_ = 0;
  receivedContentLength_ = 0;
  completeProgress_ = 0;
  sentProgressOnce_ = false;
  keepAlive_ = Ref<HTTPRequest>(this);
  connection_ = NSURLConnection::connectionWithRequestDelegate(request(), id(this));
}

void HTTPRequest::cancelRequest() { endConnection(); }

void HTTPRequest::connectionDidReceiveResponse(NSURLConnection*, NSHTTPURLResponse* response) {
  if (response->statusCode() > 499) postBackendConnectionFailure();
  // A further response head starts the body afresh; bytes gathered under an earlier one would
  // otherwise stay in front.
  data_->setLength(0);
  receivedContentLength_ = 0;
  expectedContentLength_ = response->expectedContentLength();
  updateProgress();
}

void HTTPRequest::connectionDidReceiveData(NSURLConnection*, NSData* chunk) {
  data_->appendBytes(chunk->bytes(), chunk->length());
  receivedContentLength_ = static_cast<int64_t>(data_->length());
  updateProgress();
}

void HTTPRequest::connectionDidFinishLoading(NSURLConnection*) {
  // Keeps the request alive to the end of this method, since an action or the delegate may cancel
  // it and so drop keepAlive_. Until endConnection runs, loading() stays true, and a startRequest
  // from a callback that has not cancelled does nothing.
  Ref<HTTPRequest> self(this);
  sendSelectorWithOptionalObject(target_.get(), doneAction_, self);
  id listener = delegate();  // held through the call: the link is weak
  if (auto* told = dynamic_cast<HTTPRequestDelegate*>(listener.get())) told->httpRequestDidFinishLoading(this);
  endConnection();
}

void HTTPRequest::connectionDidFailWithError(NSURLConnection*, NSError* error) {
  Ref<HTTPRequest> self(this);
  postBackendConnectionFailure();
  sendSelectorWithOptionalObject(target_.get(), errorAction_, self);
  id listener = delegate();
  if (auto* told = dynamic_cast<HTTPRequestDelegate*>(listener.get())) told->httpRequestDidFailWithError(this, error);
  endConnection();
}

void HTTPRequest::updateProgress() {
  bool changed = false;
  if (expectedContentLength_ > 0) {
    // Rounded down: 50000 of 400000 bytes are 12.5 and give 12, so 100 appears only once the whole
    // announced length is in.
    auto percentage = static_cast<uint32_t>(
        std::floor(100.0 * double(receivedContentLength_) / double(expectedContentLength_)));
    changed = percentage != completeProgress_;
    completeProgress_ = percentage;
  }
  // The first call goes through even at 0 percent; later ones only when the whole percentage has
  // changed.
  if (!changed && sentProgressOnce_) return;
  sentProgressOnce_ = true;
  id listener = delegate();
  if (auto* told = dynamic_cast<HTTPRequestDelegate*>(listener.get())) {
    told->httpRequestChangedCompleteProgress(this, completeProgress_);
  }
}

void HTTPRequest::endConnection() {
  // The member is emptied before the cancel, so a second call, as when an action cancels and the
  // finish then ends the connection, finds nothing to do.
  Ref<NSURLConnection> connection = std::move(connection_);
  if (connection) connection->cancel();
  Ref<HTTPRequest> extra = std::move(keepAlive_);  // may be the last reference: goes at the end
}

BOPBOP_REGISTER(HTTPRequest) {
  cls.method<&HTTPRequest::startRequest>("startRequest");
  cls.method<&HTTPRequest::cancelRequest>("cancelRequest");
}

BOPBOP_REGISTER(HTTPPostRequest) {}
