/*
 * Turns a method name and parameters into a signed, unsent `BackendResponse`, and keeps the user
 * fields that replies report. The login, logout and comment calls go through
 * `_callRemoteMethodWithParameters`, which adds the standard fields and signs the set last.
 * `_processStandardResponseFields` works the other way and moves reply values into the fields.
 * Endpoint, user fields, client identifier and song server host share `userMutex_`. That mutex is
 * not recursive, so code holding it must not call a getter that locks it again.
 */
#include "net/Networking/Backend/BackendConnection.h"

#include <algorithm>
#include <string>
#include <vector>

#include "net/Networking/Backend/Base64.h"
#include "net/Networking/Backend/BackendResponse.h"
#include "net/Networking/Backend/PercentEscaping.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/SHA1.h"
#include "platform/net/DeviceIdentifier.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

bool isNonEmpty(const Ref<NSString>& text) { return text && text->length() > 0; }

// The stored field takes a reported value only when it is text of non-zero length that differs.
void takeReported(const id& reply, std::string_view key, Ref<NSString>& field) {
  // A reply that is not a dictionary yields no value and leaves the field as it was. The caller
  // must already hold `userMutex_`.
  auto* dictionary = dynamic_cast<NSDictionary*>(reply.get());
  Ref<NSString> value = dictionary ? castRef<NSString>(dictionary->objectForKey(key)) : nullptr;
  if (isNonEmpty(value) && !(field && field->isEqual(value.get()))) field = value;
}

// The digest is 20 raw bytes that may include zeros, so its size is passed along. Base64 turns 20
// bytes into 28 characters, the last one "=".
std::string hmacSHA1Base64(std::string_view key, std::string_view text) {
  const std::string digest = hmacSHA1(key, text);
  return base64Encoding(digest.data(), digest.size());
}

}  // namespace

// The session identifier is drawn once per connection. Key and secret are set here and not changed
// later in this code, which is why they are read without the mutex.
BackendConnection::BackendConnection(Ref<NSURL> url, Ref<NSString> key, Ref<NSString> secret)
    : apiURL_(std::move(url)), appKey_(std::move(key)), appSecret_(std::move(secret)),
      sessionID_(NSUUID::UUID()->UUIDString()) {}

// The reference is copied under the lock, so a caller keeps its object even if another thread
// replaces the field right after.
Ref<NSURL> BackendConnection::URL() const { return lockedRead(apiURL_); }

Ref<NSString> BackendConnection::authenticatedUsername() const { return lockedRead(authenticatedUsername_); }

Ref<NSString> BackendConnection::authenticatedEmailAddress() const { return lockedRead(authenticatedEmailAddress_); }

Ref<NSString> BackendConnection::authenticatedID() const { return lockedRead(authenticatedID_); }

Ref<NSURL> BackendConnection::authenticatedAvatarURL() const {
  std::lock_guard<std::mutex> guard(userMutex_);
  // The field is read directly because `lockedRead` would try to take the mutex that is already
  // held.
  return isNonEmpty(authenticatedAvatar_) ? NSURL::URLWithString(textOf(authenticatedAvatar_)) : nullptr;
}

// The user name alone decides this; an ID or email address without a name does not count as signed
// in.
bool BackendConnection::authenticated() const { return isNonEmpty(authenticatedUsername()); }

Ref<NSString> BackendConnection::clientIdentifier() const { return lockedRead(clientIdentifier_); }

void BackendConnection::setClientIdentifier(const Ref<NSString>& identifier) {
  std::lock_guard<std::mutex> guard(userMutex_);
  clientIdentifier_ = identifier ? NSString::stringWithString(identifier) : nullptr;
}

void BackendConnection::acceptLocalSongServer(const Ref<NSURL>& url) {
  // Endpoint and host change under one lock, so no other thread sees the new address paired with
  // the old host. A null URL clears both.
  std::lock_guard<std::mutex> guard(userMutex_);
  apiURL_ = url;
  localSongServerHost_ = url ? url->host() : nullptr;
}

URLTransportSecurity BackendConnection::transportSecurityForCall(const Ref<NSURL>& url,
                                                                 const NSDictionary& parameters) const {
  Ref<NSString> host = url ? url->host() : nullptr;
  std::lock_guard<std::mutex> guard(userMutex_);
  // The match is by host, so port and path play no part, and a missing host on either side is no
  // match.
  bool localSongServer = host && localSongServerHost_ && host->isEqual(localSongServerHost_.get());
  // The presence of the "password" key decides, whatever its value: a listing may go to the song
  // server by plain http, a login may not.
  if (localSongServer && !parameters.objectForKey("password")) return URLTransportSecurity::kAnyHost;
  return URLTransportSecurity::kLoopbackOnly;  // https is never held back by this
}

Ref<BackendResponse> BackendConnection::_callRemoteMethodWithParameters(std::string_view method,
                                                                       const Ref<NSDictionary>& parameters) {
  // Working on a copy leaves the caller's dictionary unchanged. The standard fields are set
  // afterwards, so they replace caller entries of the same name.
  auto arguments = parameters ? NSMutableDictionary::dictionaryWithDictionary(parameters)
                              : NSMutableDictionary::dictionary();
  arguments->setObjectForKey(NSString::stringWithUTF8String(method), "method");
  arguments->setObjectForKey("plist"_ns, "format");
  // Without an application key the field is still sent and signed, as empty text.
  arguments->setObjectForKey(appKey_ ? id(appKey_) : id(""_ns), "api_key");
  arguments->setObjectForKey(DeviceIdentifier::uniqueIdentifier(), "token");
  if (Ref<NSString> client = clientIdentifier(); isNonEmpty(client)) arguments->setObjectForKey(client, "client_id");
  // This has to come after the other fields, as it signs what the dictionary holds at this moment;
  // a field added later would travel unsigned.
  arguments->setObjectForKey(_signatureFromArgumentsHttpMethod(arguments, "POST"), "api_sig");
  return makeRef<BackendResponse>(Ref<BackendConnection>(this), arguments);
}

// Builds the text to sign from sorted "key=value" pairs, then joins HTTP method, escaped endpoint
// and escaped pairs with "&". For "format" = "plist" and "api_key" = "K-1" the pairs read
// "api_key=K-1&format=plist" before the second escaping. Null arguments leave that last part
// empty.
Ref<NSString> BackendConnection::_signatureFromArgumentsHttpMethod(const Ref<NSDictionary>& arguments,
                                                                   std::string_view httpMethod) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (arguments) {
    for (const auto& [key, value] : *arguments) {
      if (dynamic_cast<NSData*>(value.get())) continue;  // data is sent, not signed
      std::string text = value->description();
      // This touches the signing text, not the parameter that is sent. As a result "a b" and "a+b"
      // give the same signature.
      std::replace(text.begin(), text.end(), ' ', '+');
      pairs.emplace_back(key->description(), encodedURLParameterString(text));
    }
  }
  // Without a fixed order, equal parameters could give different signatures depending on how the
  // dictionary walks its entries.
  std::sort(pairs.begin(), pairs.end());  // keys in byte order
  std::string joined;
  for (const auto& [key, value] : pairs) {
    // Each pair adds at least "=", so the text is empty just before the first pair and no
    // separator is lost.
    if (!joined.empty()) joined += '&';
    joined += key + "=" + value;
  }
  Ref<NSURL> url = URL();
  std::string base = std::string(httpMethod) + "&" + encodedURLString(url ? textOf(url->absoluteString()) : "") +
                     "&" + encodedURLString(joined);
  // The "&" stays even when there is no secret, in which case it is the whole key.
  std::string key = std::string(appSecret_ ? textOf(appSecret_) : "") + "&";
  return NSString::stringWithUTF8String(encodedURLParameterString(hmacSHA1Base64(key, base)));
}

void BackendConnection::_processStandardResponseFields(const id& reply) {
  // One lock covers all four updates. Empty or absent values keep the old ones, so a reply cannot
  // sign the user out; `logout` does that.
  std::lock_guard<std::mutex> guard(userMutex_);
  takeReported(reply, "authenticated", authenticatedUsername_);
  takeReported(reply, "authenticated_id", authenticatedID_);
  takeReported(reply, "authenticated_email", authenticatedEmailAddress_);
  takeReported(reply, "authenticated_avatar", authenticatedAvatar_);
}

Ref<BackendResponse> BackendConnection::loginUsernamePassword(const Ref<NSString>& username,
                                                              const Ref<NSString>& password) {
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(username, "username");
  // `transportSecurityForCall` looks for this exact key, so renaming it would also change where
  // plain http may carry the call.
  parameters->setObjectForKey(password, "password");
  return _callRemoteMethodWithParameters("vornell.auth.login", parameters);
}

Ref<BackendResponse> BackendConnection::logout() {
  {
    std::lock_guard<std::mutex> guard(userMutex_);
    authenticatedUsername_ = nullptr;
    authenticatedID_ = nullptr;
  }
  return _callRemoteMethodWithParameters("vornell.auth.logout", nullptr);
}

Ref<BackendResponse> BackendConnection::createUsernamePasswordEmailAvatar(const Ref<NSString>& username,
                                                                          const Ref<NSString>& password,
                                                                          const Ref<NSString>& email,
                                                                          const Ref<NSString>& avatar) {
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(username, "username");
  parameters->setObjectForKey(password, "password");
  parameters->setObjectForKey(email, "email");
  // A missing avatar goes out as empty text, so the field is present in each such call.
  parameters->setObjectForKey(avatar ? avatar : ""_ns, "avatar");
  return _callRemoteMethodWithParameters("vornell.auth.create", parameters);
}

Ref<BackendResponse> BackendConnection::getCommentsForAppEntityIdType(const Ref<NSString>& app,
                                                                      const Ref<NSString>& entityId, NSInteger type) {
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(app, "app");
  parameters->setObjectForKey(NSNumber::numberWithInteger(type), "type");
  parameters->setObjectForKey(entityId, "entity_id");
  // Paging is fixed here and not chosen by the caller: page 0 with 20 entries.
  parameters->setObjectForKey(NSNumber::numberWithInt(0), "page");
  parameters->setObjectForKey(NSNumber::numberWithInt(20), "per_page");
  return _callRemoteMethodWithParameters("vornell_comments_get", parameters);
}

Ref<BackendResponse> BackendConnection::addCommentToEntityIdForAppType(const Ref<NSString>& comment,
                                                                       const Ref<NSString>& entityId,
                                                                       const Ref<NSString>& app, NSInteger type) {
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(comment, "comment");
  parameters->setObjectForKey(app, "app");
  parameters->setObjectForKey(entityId, "entity_id");
  parameters->setObjectForKey(NSNumber::numberWithInteger(type), "type");
  // The comment methods are spelled with underscores, the auth ones with dots. The name is sent
  // and signed exactly as written.
  return _callRemoteMethodWithParameters("vornell_comments_add", parameters);
}

// These names are plain strings, so renaming a C++ method does not rename what is looked up here.
BOPBOP_REGISTER(BackendConnection) {
  cls.method<&BackendConnection::authenticated>("authenticated");
  cls.method<&BackendConnection::authenticatedUsername>("authenticatedUsername");
  cls.method<&BackendConnection::authenticatedID>("authenticatedID");
  cls.method<&BackendConnection::authenticatedEmailAddress>("authenticatedEmailAddress");
}
