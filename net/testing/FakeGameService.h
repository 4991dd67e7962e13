/*
 * Turns each multipart POST into a recorded Call and sends the reply stored for its method.
 * Answers are serialized when they are set, so a handler only copies finished bytes. The test and
 * the server's threads share the calls and replies under one mutex, and calls() hands out a copy.
 * A test sets its answers before the client makes the calls they are meant for, and reads the
 * record afterwards.
 */
#pragma once
// For net tests: the game service on 127.0.0.1 (cpp-httplib, a free port). Writes the test's
// service settings (endpoint, key, secret, score-hash salt) into the application home, records
// every call with its parts and whether its "api_sig" matches them, and answers each method with
// a property list the test sets: status code, content, user fields, or a dropped reply.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "net/Networking/Backend/BackendConnection.h"
#include "net/testing/ServiceSettingsFile.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "testing/LoopbackHTTPServer.h"

class FakeGameService {
 public:
  static constexpr const char* kKey = "TEST-KEY";
  static constexpr const char* kSecret = "TEST-SECRET";
  static constexpr const char* kSalt = "test-salt";
  static constexpr const char* kPath = "/v2.0/index.php";

  struct Call {
    std::string method;
    std::map<std::string, std::string> parts;
    // Names of the parts that came with a filename. Their content is in `parts` as well, but they
    // are left out of the signature check.
    std::set<std::string> fileParts;
    bool signatureMatches = false;
  };
  struct Answer {
    int code = 1;
    id content;                   // nil: no "content"
    Ref<NSDictionary> userFields;  // merged into the reply
    bool drop = false;            // the reply ends early: a transport failure

    static Answer ok(const id& content) { return withStatus(1, content); }
    static Answer withStatus(int code, const id& content = nullptr) {
      Answer answer;
      answer.code = code;
      answer.content = content;
      return answer;
    }
    static Answer dropped() {
      Answer answer;
      answer.drop = true;
      return answer;
    }
  };

  // With `writeSettings`, the home's service settings point at this service.
  explicit FakeGameService(bool writeSettings = true) {
    server_.http().Post(kPath, [this](const httplib::Request& request, httplib::Response& response) {
      serve(request, response);
    });
    // Started before the settings are written, because endpoint() needs the port the server
    // listens on.
    server_.start();
    if (writeSettings) {
      writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"appEndpoint", endpoint()},
                                                                     {"apiKey", kKey},
                                                                     {"apiSecret", kSecret},
                                                                     {"scoreHashSalt", kSalt},
                                                                     {"transferIdleTimeout", 5}}));
    }
  }

  std::string endpoint() const { return server_.url(kPath); }
  int port() const { return server_.port(); }

  // Every later call of `method` gets this answer (the default: ok, an empty dictionary).
  void answer(const std::string& method, const Answer& answer) {
    auto reply = NSMutableDictionary::dictionary();
    reply->setObjectForKey(NSDictionary::dictionaryWithEntries({{"code", answer.code}, {"reason", "test"}}), "status");
    if (answer.content) reply->setObjectForKey(answer.content, "content");
    if (answer.userFields) {
      // These go in last and at the top level, so a field named "status" or "content" would
      // replace that entry.
      for (const auto& [key, value] : *answer.userFields) reply->setObjectForKey(value, key);
    }
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
        reply, NSPropertyListXMLFormat_v1_0, 0, nullptr);
    // Taken only after serializing, so handlers wait no longer than the map write. A second answer
    // for the same method replaces the first.
    std::lock_guard<std::mutex> guard(mutex_);
    replies_[method] = {std::string(static_cast<const char*>(data->bytes()), data->length()), answer.drop};
  }

  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
  }
  std::vector<Call> callsOf(const std::string& method) const {
    std::vector<Call> found;
    for (Call& call : calls()) {
      // calls() returned a copy, so moving out of it leaves the record intact.
      if (call.method == method) found.push_back(std::move(call));
    }
    return found;
  }

 private:
  struct Reply {
    std::string body;
    bool drop = false;
  };

  // Signs the received fields again with the test key and secret and compares the result with the
  // signature that was sent. A match shows that the fields arrived as they were signed.
  void serve(const httplib::Request& request, httplib::Response& response) {
    Call call;
    auto signed_ = NSMutableDictionary::dictionary();
    std::string signature;
    for (const auto& [name, part] : request.files) {
      call.parts[name] = part.content;
      // The filename is looked at first, so an upload never enters the signed fields. The
      // signature itself stays out too, since it cannot cover its own value.
      if (!part.filename.empty()) {
        call.fileParts.insert(name);
      } else if (name == "api_sig") {
        signature = part.content;
      } else {
        signed_->setObjectForKey(NSString::stringWithUTF8String(part.content), name);
      }
    }
    // A request without this part is recorded with an empty method, because the lookup adds an
    // empty entry. It gets the default reply unless an answer was set for the empty name.
    call.method = call.parts["method"];
    auto checker = makeRef<BackendConnection>(NSURL::URLWithString(endpoint()), NSString::stringWithUTF8String(kKey),
                                              NSString::stringWithUTF8String(kSecret));
    call.signatureMatches = checker->_signatureFromArgumentsHttpMethod(signed_, "POST")->utf8() == signature;
    Reply reply;
    {
      // The reply is copied out under the lock, and the response is then built without holding it.
      std::lock_guard<std::mutex> guard(mutex_);
      calls_.push_back(call);
      auto found = replies_.find(call.method);
      reply = found != replies_.end() ? found->second : defaultReply();
    }
    if (!reply.drop) {
      response.set_content(reply.body, "application/xml");
      return;
    }
    // Copied into the provider below, which httplib runs after this function has returned.
    std::string body = reply.body;
    // Promises 100 bytes more than the body and sends half of it: with a 400-byte body, 500 are
    // announced and 200 arrive. The client therefore meets a broken transfer, not a complete reply
    // with bad content.
    response.set_content_provider(body.size() + 100, "application/xml", [body](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      sink.write(body.data(), body.size() / 2);
      return false;
    });
  }

  static Reply defaultReply() {
    // Built on first use and then shared. C++ initialises a local static once even when several
    // threads arrive together.
    static const std::string body = [] {
      Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
          NSDictionary::dictionaryWithEntries({{"status", NSDictionary::dictionaryWithEntries({{"code", 1}})},
                                               {"content", NSDictionary::dictionary()}}),
          NSPropertyListXMLFormat_v1_0, 0, nullptr);
      return std::string(static_cast<const char*>(data->bytes()), data->length());
    }();
    return {body, false};
  }

  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<std::string, Reply> replies_;
  LoopbackHTTPServer server_;  // last: stopped before what its handlers use goes
};
