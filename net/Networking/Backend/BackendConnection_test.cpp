/*
 * Tests the connection at three levels: the signature for fixed arguments, the fields and
 * transport setting of built calls, and the exact bytes that reach a socket. Most tests build
 * calls and inspect them unsent. The wire test sends one to `RawRequestCapture`, which serves a
 * single request on its own thread and hands the text over once that thread has ended.
 * `connectionTo` gives each test a connection with the same key and secret, so just the endpoint
 * varies.
 */
#include "net/Networking/Backend/BackendConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "net/Networking/Backend/BackendResponse.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/net/DeviceIdentifier.h"

namespace {

// Takes one request on 127.0.0.1 exactly as it arrives (the HTTP library would take a multipart
// body apart) and answers it with an empty reply.
class RawRequestCapture {
 public:
  RawRequestCapture() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the system pick a free one; `getsockname` below reads back
    // which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns, even if `accept` has not been reached yet.
    listen(listener_, 1);
    thread_ = std::thread([this] { serveOne(); });
  }
  ~RawRequestCapture() {
    // The shutdown wakes a thread still waiting in `accept`, so the join does not hang when no
    // request came. The descriptor is closed after the join because the thread uses it until then.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string received() {
    // Blocks until the one request has been served. After the join the thread no longer writes to
    // `received_`, so it can be read without a lock.
    thread_.join();
    // An empty thread takes the place of the joined one, as the destructor joins again and a join
    // on a finished handle would throw.
    thread_ = std::thread([] {});
    return received_;
  }

 private:
  void serveOne() {
    int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    char buffer[4096];
    // Until the head has arrived the target is the largest possible size, so the loop keeps
    // reading.
    size_t wanted = std::string::npos;
    while (received_.size() < wanted) {
      ssize_t got = read(connection, buffer, sizeof buffer);
      if (got <= 0) break;
      received_.append(buffer, size_t(got));
      size_t headEnd = received_.find("\r\n\r\n");
      size_t field = received_.find("Content-Length: ");
      // The field must stand before the end of the head, so the same words inside a body are not
      // taken for the length.
      if (headEnd != std::string::npos && field != std::string::npos && field < headEnd) {
        // The 4 is the blank line's "\r\n\r\n" and the 16 the length of "Content-Length: ". With
        // the head ending at 200 and a length of 50, reading stops at 254 bytes.
        wanted = headEnd + 4 + std::stoul(received_.substr(field + 16));
      }
    }
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // The terminating zero of the array is not part of the reply, hence the minus one.
    [[maybe_unused]] ssize_t sent = write(connection, reply, sizeof reply - 1);
    close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string received_;
};

// The fixed signature in the signing test depends on this value, so changing it means a new
// expected text.
constexpr const char* kSecret = "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF";

Ref<BackendConnection> connectionTo(const std::string& endpoint) {
  return makeRef<BackendConnection>(NSURL::URLWithString(endpoint), "K-1"_ns, NSString::stringWithUTF8String(kSecret));
}

// Undoes the percent escapes, so that a length check counts the Base64 characters themselves.
std::string unescaped(std::string_view text) {
  return std::string(textOf(NSString::stringWithUTF8String(text)->stringByReplacingPercentEscapesUsingEncoding(NSUTF8StringEncoding)));
}

TEST(BackendConnectionSigning, SignsTextPairsInKeyOrderAndLeavesDataOut) {
  auto connection = connectionTo("http://127.0.0.1:8080/v2.0/index.php");
  // A space and a plus sign must sign alike, so both rounds expect one and the same signature.
  for (const char* version : {"a b", "a+b"}) {
    SCOPED_TRACE(version);
    // The entries are given out of key order on purpose: the expected text results when they are
    // sorted before signing.
    auto arguments = NSMutableDictionary::dictionaryWithEntries({{"version", version}, {"token", "T~2"},
                                                                 {"method", "get_featured"}, {"format", "plist"},
                                                                 {"api_key", "K-1"}});
    EXPECT_EQ(textOf(connection->_signatureFromArgumentsHttpMethod(arguments, "POST")), "%2FghiDDDMRuHYBr13gE8Dr99GDvk%3D");
    // Adding a data value must leave the signature as it was, since data is skipped when the pairs
    // are collected.
    arguments->setObjectForKey(NSData::dataWithBytes("\x89PNG", 4), "photo");
    EXPECT_EQ(textOf(connection->_signatureFromArgumentsHttpMethod(arguments, "POST")), "%2FghiDDDMRuHYBr13gE8Dr99GDvk%3D");
  }
}

TEST(BackendConnectionSigning, ACallCarriesTheStandardFieldsAndA28CharacterSignature) {
  TemporaryHome home;
  auto connection = connectionTo("http://127.0.0.1:8080/v2.0/index.php");
  auto photo = NSMutableDictionary::dictionaryWithEntries({});
  photo->setObjectForKey(NSData::dataWithBytes("\x89PNG", 4), "photo");
  // The empty identifier is the case in which "client_id" must be left out; the other one must
  // appear.
  for (const char* client : {"", "client-7"}) {
    SCOPED_TRACE(client);
    connection->setClientIdentifier(NSString::stringWithUTF8String(client));
    Ref<BackendResponse> call = connection->_callRemoteMethodWithParameters("scores_add", photo);
    const Ref<NSDictionary>& sent = call->params();
    EXPECT_EQ(textOf(castRef<NSString>(sent->objectForKey("method"))), "scores_add");
    EXPECT_EQ(textOf(castRef<NSString>(sent->objectForKey("format"))), "plist");
    EXPECT_EQ(textOf(castRef<NSString>(sent->objectForKey("api_key"))), "K-1");
    EXPECT_TRUE(sent->objectForKey("token")->isEqual(DeviceIdentifier::uniqueIdentifier().get()));
    EXPECT_EQ(sent->objectForKey("client_id") != nullptr, *client != 0);
    auto signature = castRef<NSString>(sent->objectForKey("api_sig"));
    // SHA-1 gives 20 bytes, and Base64 writes 4 characters for each started group of 3: 7 groups,
    // 28 characters.
    EXPECT_EQ(unescaped(textOf(signature)).size(), 28u);
    // Signing again without "api_sig" must give the same text, which shows that the signature was
    // made after the other fields were in place.
    auto unsigned_ = NSMutableDictionary::dictionaryWithDictionary(sent);
    unsigned_->removeObjectForKey("api_sig");
    EXPECT_TRUE(signature->isEqual(connection->_signatureFromArgumentsHttpMethod(unsigned_, "POST").get()));
  }
}

TEST(BackendConnectionFields, OnlyNonEmptyReportedTextReplacesTheUser) {
  auto connection = connectionTo("http://127.0.0.1:8080/index.php");
  connection->_processStandardResponseFields(NSDictionary::dictionaryWithEntries(
      {{"authenticated", "neo"}, {"authenticated_id", "42"}, {"authenticated_email", "neo@example.invalid"},
       {"authenticated_avatar", "http://127.0.0.1/neo.png"}}));
  EXPECT_TRUE(connection->authenticated());
  // Three ways to report nothing usable: empty text, a number where text is expected, and no email
  // at all. The array after it is a reply of the wrong type. None of them may change the stored
  // user.
  connection->_processStandardResponseFields(NSDictionary::dictionaryWithEntries(
      {{"authenticated", ""}, {"authenticated_id", 7}, {"authenticated_avatar", ""}}));
  connection->_processStandardResponseFields(NSArray::arrayWithObjects({"authenticated", "trinity"}));
  EXPECT_EQ(textOf(connection->authenticatedUsername()), "neo");
  EXPECT_EQ(textOf(connection->authenticatedID()), "42");
  EXPECT_EQ(textOf(connection->authenticatedEmailAddress()), "neo@example.invalid");
  EXPECT_EQ(textOf(connection->authenticatedAvatarURL()->absoluteString()), "http://127.0.0.1/neo.png");

  TemporaryHome home;
  // The returned call is dropped unsent; the name and ID are cleared by making it, while the email
  // address stays.
  connection->logout();
  EXPECT_FALSE(connection->authenticated());
  EXPECT_FALSE(connection->authenticatedID());
  EXPECT_EQ(textOf(connection->authenticatedEmailAddress()), "neo@example.invalid");
}

TEST(BackendConnectionTransport, PlainHttpCarriesSecretsOnlyToThisMachine) {
  TemporaryHome home;
  auto connection = connectionTo("http://127.0.0.1:8080/index.php");
  auto login = connection->loginUsernamePassword("neo"_ns, "secret"_ns);
  // The endpoint is this machine, so the login can still travel by plain http under the stricter
  // setting.
  EXPECT_EQ(login->request()->transportSecurity(), URLTransportSecurity::kLoopbackOnly);

  connection->acceptLocalSongServer(NSURL::URLWithString("http://songserver.local:8000/index.php"));
  // The call was built after the switch, so it takes the new endpoint, and without a password it
  // may use plain http there.
  auto listing = connection->_callRemoteMethodWithParameters("list", nullptr);
  EXPECT_EQ(listing->request()->transportSecurity(), URLTransportSecurity::kAnyHost);
  EXPECT_EQ(textOf(listing->request()->URL()->host()), "songserver.local");
  // Same server, but the "password" parameter brings the stricter setting back.
  auto loginThere = connection->loginUsernamePassword("neo"_ns, "secret"_ns);
  EXPECT_EQ(loginThere->request()->transportSecurity(), URLTransportSecurity::kLoopbackOnly);
}

TEST(BackendConnectionWire, TheBodyIsSentByteForByte) {
  TemporaryHome home;
  RawRequestCapture server;
  auto connection = connectionTo(server.url() + "/v2.0/index.php");
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey("a b"_ns, "version");
  // A zero byte, 0xff and a line break would each show up in the comparison if the body were
  // handled as text. The count is passed because the zero would end a C string.
  parameters->setObjectForKey(NSData::dataWithBytes("\x00\xff\r\n", 4), "photo");
  Ref<BackendResponse> call = connection->_callRemoteMethodWithParameters("get_featured", parameters);
  // The status is not checked; asking for it is what gets the call sent.
  call->statusCode();

  // This must equal the boundary that the request code uses, both in the header and between the
  // parts.
  const std::string boundary = "EAKK-20hhm368i0114o501j1s005s77s9-GWC";
  auto text = [&](const char* name, std::string value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  const Ref<NSDictionary>& sent = call->params();
  // The caller's parameters come first in the order they were set, then the standard fields in the
  // order the call adds them. No client identifier was set, so there is no such part.
  std::string expected = text("version", "a b") + "--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"uplodedPhoto\"\r\n"
                         "Content-Type: application/octet-stream\r\n\r\n" + std::string("\x00\xff\r\n", 4) + "\r\n" +
                         text("method", "get_featured") + text("format", "plist") + text("api_key", "K-1") +
                         text("token", std::string(textOf(DeviceIdentifier::uniqueIdentifier()))) +
                         text("api_sig", std::string(textOf(castRef<NSString>(sent->objectForKey("api_sig"))))) + "--" +
                         boundary + "--\r\n";
  std::string request = server.received();
  size_t headEnd = request.find("\r\n\r\n");
  // The test has to stop here on failure: npos + 4 wraps round to 3, and the next line would
  // compare part of the head.
  ASSERT_NE(headEnd, std::string::npos);
  EXPECT_EQ(request.substr(headEnd + 4), expected);
  EXPECT_NE(request.find("\r\nContent-Type: multipart/form-data; boundary=" + boundary + "\r\n"), std::string::npos);
  EXPECT_TRUE(request.starts_with("POST /v2.0/index.php HTTP/1.1\r\n"));
  EXPECT_TRUE(textOf(castRef<NSString>(sent->objectForKey("api_sig"))).ends_with("%3D"));  // sent escaped
}

}  // namespace
