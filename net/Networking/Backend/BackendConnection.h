#pragma once
// One service endpoint with its application key and secret, and the signed-in user's fields as
// the service last reported them. Builds and signs remote calls; every service connection
// derives from it.
//
// A call signs its parameters (data values left out) with HMAC-SHA1 keyed with the secret and
// "&", and travels as a multipart POST. Plain http carries calls only to this machine, or to the
// accepted local song server when the call holds no "password"; everything else needs https.
// The user fields are locked: live-play calls read replies on threads of their own.

#include <mutex>
#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/net/NSURLRequest.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"

class BackendResponse;
class NSDictionary;
class NSURL;

class BackendConnection : public NSObject {
  BOPBOP_CLASS(BackendConnection, NSObject)

  BackendConnection() = default;
  // initWithURL:key:secret:
  BackendConnection(Ref<NSURL> url, Ref<NSString> key, Ref<NSString> secret);

  Ref<NSURL> URL() const;
  const Ref<NSString>& appKey() const noexcept { return appKey_; }
  const Ref<NSString>& appSecret() const noexcept { return appSecret_; }
  Ref<NSString> authenticatedUsername() const;
  Ref<NSString> authenticatedEmailAddress() const;
  Ref<NSString> authenticatedID() const;
  Ref<NSURL> authenticatedAvatarURL() const;  // nil when the avatar text is empty
  bool authenticated() const;                 // a non-empty user name
  Ref<NSString> clientIdentifier() const;
  void setClientIdentifier(const Ref<NSString>& identifier);  // copied
  const Ref<NSString>& sessionID() const noexcept { return sessionID_; }

  // The local song server that replaced the endpoint: it speaks plain http, so calls without a
  // "password" may go to it so.
  void acceptLocalSongServer(const Ref<NSURL>& url);
  // How far plain http may carry a call with these parameters to `url`.
  URLTransportSecurity transportSecurityForCall(const Ref<NSURL>& url, const NSDictionary& parameters) const;

  // _callRemoteMethod:withParameters: — a new unsent call; parameters may be nil.
  Ref<BackendResponse> _callRemoteMethodWithParameters(std::string_view method, const Ref<NSDictionary>& parameters);
  // _signatureFromArguments:httpMethod: — the escaped signature text.
  Ref<NSString> _signatureFromArgumentsHttpMethod(const Ref<NSDictionary>& arguments, std::string_view httpMethod) const;
  // _processStandardResponseFields: — takes the signed-in user's fields from a reply.
  void _processStandardResponseFields(const id& reply);

  Ref<BackendResponse> loginUsernamePassword(const Ref<NSString>& username, const Ref<NSString>& password);
  Ref<BackendResponse> logout();
  Ref<BackendResponse> createUsernamePasswordEmailAvatar(const Ref<NSString>& username, const Ref<NSString>& password,
                                                         const Ref<NSString>& email, const Ref<NSString>& avatar);
  Ref<BackendResponse> getCommentsForAppEntityIdType(const Ref<NSString>& app, const Ref<NSString>& entityId,
                                                     NSInteger type);
  Ref<BackendResponse> addCommentToEntityIdForAppType(const Ref<NSString>& comment, const Ref<NSString>& entityId,
                                                      const Ref<NSString>& app, NSInteger type);

 private:
  template <class T>
  Ref<T> lockedRead(const Ref<T>& field) const {
    std::lock_guard<std::mutex> guard(userMutex_);
    return field;
  }

  Ref<NSURL> apiURL_;
  Ref<NSString> appKey_;
  Ref<NSString> appSecret_;
  mutable std::mutex userMutex_;
  Ref<NSString> authenticatedUsername_;
  Ref<NSString> authenticatedEmailAddress_;
  Ref<NSString> authenticatedAvatar_;
  Ref<NSString> authenticatedID_;
  Ref<NSString> clientIdentifier_;
  Ref<NSString> sessionID_;
  Ref<NSString> localSongServerHost_;
};
