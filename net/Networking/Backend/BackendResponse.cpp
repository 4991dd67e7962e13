/*
 * Builds one multipart POST and turns its reply into a dictionary from which status, text and
 * content are read. A blocking read (fetchIfNeeded) and an asynchronous send (send, then
 * transferEnded) both store into reply_, and the readers go through response(), which also feeds
 * the connection. Each asynchronous transfer carries a PendingCallback as its object, holding the
 * target and its share of the in-flight count. Raising callbackGeneration_ makes the callbacks of
 * earlier sends stale.
 */
#include "net/Networking/Backend/BackendResponse.h"

#include <algorithm>
#include <string>

#include "net/Networking/Backend/BackendConnection.h"
#include "net/Networking/Backend/HTTPRequest.h"
#include "net/Networking/Backend/NetworkActivity.h"
#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/net/NSURLConnection.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// What one asynchronous transfer calls back, and whether it still counts in flight.
class PendingCallback : public NSObject {
 public:
  Weak<NSObject> target;
  Selector action;
  id userData;
  // The value of callbackGeneration_ at the send; if the two differ when the transfer ends, the
  // callback has been withdrawn.
  uint64_t generation = 0;
  bool callsBack = false;
  bool inFlight = true;

  // Balances the callStarted of send at most once, so a transfer that is cancelled and then still
  // reports its end lowers the count by one, not two.
  void stopCounting() {
    if (!inFlight) return;
    inFlight = false;
    NetworkActivity::callEnded();
  }
};

void appendText(NSMutableData& body, const std::string& text) { body.appendBytes(text.data(), text.size()); }

// NSData values become file parts with their raw bytes; any other value is sent as its description
// text.
Ref<NSData> multipartBody(const NSDictionary& parameters) {
  const std::string boundary = kBackendMultipartBoundary;
  auto body = NSMutableData::data();
  for (const auto& [key, value] : parameters) {
    std::string name = key->description();
    if (auto* data = dynamic_cast<NSData*>(value.get())) {
      appendText(*body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                            "\"; filename=\"uplodedPhoto\"\r\nContent-Type: application/octet-stream\r\n\r\n");
      body->appendBytes(data->bytes(), data->length());
      appendText(*body, "\r\n");
    } else {
      appendText(*body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                            value->description() + "\r\n");
    }
  }
  // The closing delimiter carries two more dashes; with no parameters it is the whole body.
  appendText(*body, "--" + boundary + "--\r\n");
  return body;
}

}  // namespace

BackendResponse::BackendResponse(Ref<BackendConnection> connection, Ref<NSDictionary> postDictionary)
    : params_(postDictionary ? std::move(postDictionary) : NSDictionary::dictionary()),
      connection_(std::move(connection)) {
  // Without a connection the URL stays null and the transport security below is skipped.
  Ref<NSURL> url = connection_ ? connection_->URL() : nullptr;
  request_ = NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(
      url, NSURLRequestReloadIgnoringLocalAndRemoteCacheData, ServiceSettings::transferIdleTimeout());
  request_->setHTTPMethod("POST");
  request_->setValueForHTTPHeaderField(std::string("multipart/form-data; boundary=") + kBackendMultipartBoundary,
                                       "Content-Type");
  // The body is encoded here, so a later setParams changes the dictionary but not what is sent.
  request_->setHTTPBody(multipartBody(*params_));
  request_->setMaximumResponseLength(ServiceSettings::maximumReplyLength());
  if (connection_) request_->setTransportSecurity(connection_->transportSecurityForCall(url, *params_));
}

// ---- reading the reply

id BackendResponse::replyFromData(const Ref<NSData>& data) {
  // A property list may also be an array or a string; it is kept as it is, and response() then
  // answers null for it.
  id parsed;
  if (data && data->length() > 0) {
    parsed = NSPropertyListSerialization::propertyListWithDataOptionsFormatError(data, NSPropertyListImmutable,
                                                                                nullptr, nullptr);
  }
  return parsed ? parsed : id(NSDictionary::dictionary());
}

// Accepts the code as a number or as text, so 7 and "7" both give 7. A missing status, or one that
// is itself text such as "1", gives 0.
NSInteger BackendResponse::statusCodeOfReply(const NSDictionary* reply) {
  auto* status = reply ? dynamic_cast<NSDictionary*>(reply->objectForKey("status").get()) : nullptr;
  id code = status ? status->objectForKey("code") : nullptr;
  if (auto* number = dynamic_cast<NSNumber*>(code.get())) return number->integerValue();
  if (auto* text = dynamic_cast<NSString*>(code.get())) return text->integerValue();
  return 0;
}

Ref<NSString> BackendResponse::statusTextOfReply(const NSDictionary* reply) {
  auto* status = reply ? dynamic_cast<NSDictionary*>(reply->objectForKey("status").get()) : nullptr;
  return status ? castRef<NSString>(status->objectForKey("reason")) : nullptr;
}

id BackendResponse::contentOfReply(const NSDictionary* reply) {
  id content = reply ? reply->objectForKey("content") : nullptr;
  auto* text = dynamic_cast<NSString*>(content.get());
  // Only an empty string counts as no content; an empty dictionary or array is still returned.
  return text && text->length() == 0 ? nullptr : content;
}

void BackendResponse::fetchIfNeeded() {
  if (reply_) return;
  Ref<NSHTTPURLResponse> head;
  Ref<NSError> error;
  Ref<NSData> data = NSURLConnection::sendSynchronousRequestReturningResponseError(request_, &head, &error);
  // Telling of a failure does not discard the body: a 503 with a readable property list is
  // announced and still parsed. A 404 with a body is not announced, as only codes above 499 count.
  if (error || !data || data->length() == 0 || (head && head->statusCode() > 499)) postBackendConnectionFailure();
  // Not null on either branch, so a failed call is not sent again by the next read.
  reply_ = error ? id(NSDictionary::dictionary()) : replyFromData(data);
}

Ref<NSDictionary> BackendResponse::response() {
  fetchIfNeeded();
  if (connection_) connection_->_processStandardResponseFields(reply_);
  return castRef<NSDictionary>(reply_);
}

bool BackendResponse::ok() { return statusCode() == 1; }

NSInteger BackendResponse::statusCode() { return statusCodeOfReply(response().get()); }

Ref<NSString> BackendResponse::statusText() { return statusTextOfReply(response().get()); }

id BackendResponse::content() { return contentOfReply(response().get()); }

// ---- sending asynchronously

void BackendResponse::returnTargetActionUserData(const id& target, Selector action, const id& userData) {
  send(target, action, userData, true);
}

void BackendResponse::returnTargetAction(const id& target, Selector action) { send(target, action, nullptr, true); }

void BackendResponse::ignoreReturn() { send(nullptr, Selector(), nullptr, false); }

void BackendResponse::send(const id& target, Selector action, const id& userData, bool callsBack) {
  auto pending = makeRef<PendingCallback>();
  pending->target = target;
  pending->action = action;
  pending->userData = userData;
  pending->generation = callbackGeneration_;
  // A null target or an empty action turns the send into one without a callback, as ignoreReturn
  // does.
  pending->callsBack = callsBack && target && action;
  NetworkActivity::callStarted();
  Ref<HTTPRequest> transfer = HTTPRequest::dataWithRequest(request_);
  transfer->setTargetDoneActionErrorAction(id(this), Selector("_httpRequestDone:"), Selector("_httpRequestFailed:"));
  // Attached before the start, because transferEnded finds its bookkeeping through the transfer's
  // object.
  transfer->setObject(pending);
  // The list holds weak references, so ended transfers are swept here to keep it from growing with
  // repeated sends.
  std::erase_if(transfers_, [](const Weak<HTTPRequest>& each) { return each.expired(); });
  transfers_.emplace_back(transfer);
  transfer->startRequest();
}

void BackendResponse::_httpRequestDone(HTTPRequest* transfer) {
  transferEnded(transfer, replyFromData(transfer->data()));
}

void BackendResponse::_httpRequestFailed(HTTPRequest* transfer) {
  // What arrived before a failure is not a reply, even when it happens to parse.
  transferEnded(transfer, NSDictionary::dictionary());
}

void BackendResponse::transferEnded(HTTPRequest* transfer, id reply) {
  // Keeps this call alive through the callback, which may drop the last other reference to it.
  Ref<BackendResponse> self(this);
  auto pending = castRef<PendingCallback>(transfer->object());
  if (pending) pending->stopCounting();
  reply_ = std::move(reply);
  // Called for its effect: the connection gets the reply even when no callback follows. reply_ is
  // already set, so this does not send.
  response();
  std::erase_if(transfers_, [&](const Weak<HTTPRequest>& each) {
    Ref<HTTPRequest> alive = each.lock();
    return !alive || alive.get() == transfer;
  });
  // Checked after the reply is stored, so a withdrawn callback loses only the call. Sent under
  // generation 0 and cleared once, it compares 0 with 1 and returns.
  if (!pending || !pending->callsBack || pending->generation != callbackGeneration_) return;
  id target = pending->target.lock();
  if (!target) return;
  // The selector decides what is passed: "done" gets nothing, "doneWith:" this call, and
  // "doneWith:userData:" also the user data, which may be null.
  switch (pending->action.argumentCount()) {
    case 0: target->performSelector(pending->action); break;
    case 1: target->performSelectorWithObject(pending->action, self); break;
    default: target->performSelectorWithObjectWithObject(pending->action, self, pending->userData); break;
  }
}

void BackendResponse::clearReturnTarget() { ++callbackGeneration_; }

void BackendResponse::cancel() {
  // Cancelling may release the last reference to this object while the loop still runs.
  Ref<BackendResponse> self(this);
  ++callbackGeneration_;
  // The list is taken out first, so the loop is not disturbed if a cancelled transfer leads back
  // into code that changes transfers_.
  std::vector<Weak<HTTPRequest>> running = std::exchange(transfers_, {});
  for (const auto& each : running) {
    Ref<HTTPRequest> transfer = each.lock();
    if (!transfer) continue;
    // Counted down before the transfer is stopped, so the count does not depend on whether a
    // cancelled transfer reports an end.
    if (auto pending = castRef<PendingCallback>(transfer->object())) pending->stopCounting();
    transfer->cancelRequest();
  }
}

// The two underscored names must match the selectors that send hands to each transfer.
BOPBOP_REGISTER(BackendResponse) {
  cls.method<&BackendResponse::_httpRequestDone>("_httpRequestDone:");
  cls.method<&BackendResponse::_httpRequestFailed>("_httpRequestFailed:");
  cls.method<&BackendResponse::clearReturnTarget>("clearReturnTarget");
  cls.method<&BackendResponse::cancel>("cancel");
  cls.method<&BackendResponse::ok>("ok");
  cls.method<&BackendResponse::statusCode>("statusCode");
}
