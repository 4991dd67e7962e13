#pragma once
// One remote call. Built completely at once (a signed multipart POST); sent synchronously the
// first time a value is read, or asynchronously with a target and action.
//
// Every asynchronous send is a new transfer of the same request that counts in flight by itself,
// replaces the kept reply when it ends and calls back the action it was started with. The target
// is weak: one that has gone is not called. `clearReturnTarget` and `cancel` are safe at any time.
//
// A reply that does not parse, and every transport failure, count as an empty dictionary: status
// code 0, not ok, no text, no content.

#include "platform/foundation/FoundationTypes.h"
#include "platform/net/NSURLRequest.h"
#include "platform/runtime/NSObject.h"

#include <cstdint>
#include <vector>

class BackendConnection;
class HTTPRequest;
class NSData;
class NSDictionary;
class NSString;

// The parts' separator of every call's body.
inline constexpr const char* kBackendMultipartBoundary = "EAKK-20hhm368i0114o501j1s005s77s9-GWC";

class BackendResponse : public NSObject {
  BOPBOP_CLASS(BackendResponse, NSObject)

  BackendResponse() = default;
  // initWithConnection:POSTDictionary: — builds the request; sends nothing.
  BackendResponse(Ref<BackendConnection> connection, Ref<NSDictionary> postDictionary);

  const Ref<NSMutableURLRequest>& request() const noexcept { return request_; }
  const Ref<BackendConnection>& connection() const noexcept { return connection_; }
  const Ref<NSDictionary>& params() const noexcept { return params_; }
  void setParams(Ref<NSDictionary> params) { params_ = std::move(params); }
  const id& object() const noexcept { return object_; }
  void setObject(id object) { object_ = std::move(object); }

  // The first read sends the call and blocks; later reads answer the kept reply. Each read of
  // `response` hands the reply to the connection's standard fields.
  Ref<NSDictionary> response();  // nil unless the reply is a dictionary
  bool ok();
  NSInteger statusCode();
  Ref<NSString> statusText();
  id content();

  // The action takes up to two arguments: this call, then the user data.
  void returnTargetActionUserData(const id& target, Selector action, const id& userData);
  void returnTargetAction(const id& target, Selector action);
  void ignoreReturn();
  void clearReturnTarget();  // no callback of a send so far will run; the transfers go on
  void cancel();             // stops every transfer; nothing is called back

  // _httpRequestDone: and its failure twin, the ends of an asynchronous transfer.
  void _httpRequestDone(HTTPRequest* transfer);
  void _httpRequestFailed(HTTPRequest* transfer);

  // Reading replies, shared with the synchronous and asynchronous ends.
  static id replyFromData(const Ref<NSData>& data);  // the property list, else an empty dictionary
  static NSInteger statusCodeOfReply(const NSDictionary* reply);
  static Ref<NSString> statusTextOfReply(const NSDictionary* reply);
  static id contentOfReply(const NSDictionary* reply);

 private:
  void send(const id& target, Selector action, const id& userData, bool callsBack);
  void transferEnded(HTTPRequest* transfer, id reply);
  void fetchIfNeeded();

  Ref<NSMutableURLRequest> request_;
  id reply_;
  Ref<NSDictionary> params_;
  Ref<BackendConnection> connection_;
  id object_;
  uint64_t callbackGeneration_ = 0;  // moved on by clearReturnTarget and cancel
  std::vector<Weak<HTTPRequest>> transfers_;
};
