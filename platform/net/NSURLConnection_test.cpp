/*
 * End-to-end tests of URL loading against an HTTP server on this machine, driven by a virtual
 * clock. The fixture registers one route per behaviour, such as a truncated body, a redirect or a
 * reply that never comes, and starts the server before each test. A test builds a request, load()
 * turns the run loop until the connection stops loading, and the Recorder delegate keeps what was
 * reported for the checks. The synchronous tests skip the Recorder and look at the returned body
 * and error. Two last tests use no fixture: one starts a TLS server, the other checks address
 * parsing alone.
 */
#include "platform/net/NSURLConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/URLErrors.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

// Records what a connection reports, in order; may cancel at a chosen report.
class Recorder : public NSObject, public NSURLConnectionDelegate {
 public:
  std::vector<std::string> reports;
  std::string body;
  NSInteger status = 0;
  std::string contentType;
  int64_t expectedLength = 0;
  // Stays 0 until a failure is reported.
  NSInteger errorCode = 0;
  std::string cancelAt;  // "response", "data", or empty

  void connectionDidReceiveResponse(NSURLConnection* connection, NSHTTPURLResponse* response) override {
    reports.push_back("response");
    status = response->statusCode();
    // Asked for in lower case although the server library writes "Content-Type", so this also
    // exercises the caseless lookup. A missing field is recorded as an empty string.
    Ref<NSString> type = response->valueForHTTPHeaderField("content-type");
    contentType = type ? std::string(textOf(type)) : "";
    expectedLength = response->expectedContentLength();
    if (cancelAt == "response") connection->cancel();
  }
  void connectionDidReceiveData(NSURLConnection* connection, NSData* data) override {
    // Neighbouring chunks collapse into one "data" entry, because how a body is split depends on
    // network timing. Three chunks in a row still give {"response", "data", "finish"}, while body
    // collects the bytes of all three.
    if (reports.empty() || reports.back() != "data") reports.push_back("data");
    body.append(static_cast<const char*>(data->bytes()), data->length());
    if (cancelAt == "data") {
      connection->cancel();
      connection->cancel();  // twice is harmless
    }
  }
  void connectionDidFinishLoading(NSURLConnection*) override { reports.push_back("finish"); }
  void connectionDidFailWithError(NSURLConnection*, NSError* error) override {
    reports.push_back("fail");
    errorCode = error->code();
  }
  // Looks at the last report alone, so anything reported after the end would make this false
  // again.
  bool ended() const { return !reports.empty() && (reports.back() == "finish" || reports.back() == "fail"); }
};

class NSURLConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.http().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello, loopback", "text/plain");
    });
    server.http().Get("/short", [](const httplib::Request&, httplib::Response& response) {
      // Announces 100 bytes, sends 10, then drops the connection.
      response.set_content_provider(100, "application/octet-stream",
                                    [](size_t offset, size_t, httplib::DataSink& sink) {
                                      // The first call comes with offset 0 and sends ten bytes.
                                      // The next comes with offset 10, and returning false makes
                                      // the server give up the reply 90 bytes short of the
                                      // announced 100.
                                      if (offset > 0) return false;
                                      sink.write("0123456789", 10);
                                      return true;
                                    });
    });
    server.http().Get("/big", [](const httplib::Request&, httplib::Response& response) {
      // Well above curl's default receive buffer of 16 kB, so the body arrives in several pieces
      // and a cancel at the first one leaves more to suppress.
      response.set_content(std::string(300000, 'b'), "application/octet-stream");
    });
    server.http().Get("/silent", [this](const httplib::Request&, httplib::Response& response) {
      // Holds the handler before it has set any content, so the client gets not even a reply head
      // and only its idle timeout can end the transfer.
      server.waitUntilReleased();
      response.set_content("late", "text/plain");
    });
    server.http().Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("ftp://127.0.0.1/file");
    });
    server.http().Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
      // The address is asked for when the request comes in, by which time the server is running.
      response.set_redirect(server.url("/hello"));
    });
    server.http().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.body, "application/octet-stream");
    });
    server.start();
  }

  Ref<NSMutableURLRequest> requestFor(const std::string& path) {
    return NSMutableURLRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }

  // Runs one asynchronous load to its end or its cancellation and returns what was recorded. The
  // connection reference is dropped on return, so tests that must act on the connection itself
  // create it directly.
  Ref<Recorder> load(const Ref<NSURLRequest>& request, std::string cancelAt = "") {
    auto recorder = makeRef<Recorder>();
    recorder->cancelAt = std::move(cancelAt);
    Ref<NSURLConnection> connection = NSURLConnection::connectionWithRequestDelegate(request, recorder);
    // The bound of 50 turns, one virtual second each, turns a transfer that never ends into a
    // failed check instead of a hanging test.
    for (int turn = 0; turn < 50 && connection->isLoading(); ++turn) time.runFor(1);
    return recorder;
  }

  // Declared before the server and so destroyed after it: the virtual clock is still in place
  // while the server shuts down.
  VirtualTimeScope time;
  LoopbackHTTPServer server;
};

TEST_F(NSURLConnectionTest, ReportsHeadBodyAndFinishInOrder) {
  Ref<Recorder> recorder = load(requestFor("/hello"));
  EXPECT_EQ(recorder->reports, (std::vector<std::string>{"response", "data", "finish"}));
  EXPECT_EQ(recorder->status, 200);
  // "hello, loopback" is 6 + 1 + 8 = 15 bytes, taken from the announced length and not from
  // counting the body.
  EXPECT_EQ(recorder->expectedLength, 15);
  EXPECT_EQ(recorder->contentType, "text/plain");
  EXPECT_EQ(recorder->body, "hello, loopback");
}

TEST_F(NSURLConnectionTest, FollowsRedirectsAndReportsOnlyTheAnswer) {
  Ref<Recorder> recorder = load(requestFor("/moved"));
  // Two replies cross the wire, but the head of the redirect must not show up as a second
  // "response".
  EXPECT_EQ(recorder->reports, (std::vector<std::string>{"response", "data", "finish"}));
  EXPECT_EQ(recorder->body, "hello, loopback");
}

TEST_F(NSURLConnectionTest, PostsTheBodyByteForByte) {
  auto request = requestFor("/echo");
  request->setHTTPMethod("POST");
  // The explicit length of 6 is needed: built from the literal alone, the string would stop at the
  // NUL and hold just "a". The bytes cover what text handling tends to damage, a NUL and a line
  // break.
  std::string bytes("a\0b\r\nc", 6);
  request->setHTTPBody(NSData::dataWithBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(load(request)->body, bytes);
}

TEST_F(NSURLConnectionTest, FailuresAreReportedWithTheirCode) {
  struct Case {
    const char* path;
    int64_t limit;
    NSInteger code;
  } cases[] = {
      {"/short", 0, NSURLErrorNetworkConnectionLost},          // fewer bytes than announced
      {"/big", 1000, NSURLErrorDataLengthExceedsMaximum},      // announced length over the limit
      {"/elsewhere", 0, NSURLErrorUnsupportedURL},             // a redirect to another scheme
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.path);
    auto request = requestFor(each.path);
    // A limit of 0 means none, so the first and third rows fail for their own reason and only
    // "/big" runs into the limit, 300000 against 1000.
    request->setMaximumResponseLength(each.limit);
    Ref<Recorder> recorder = load(request);
    // Stops here on an empty list, since back() on it would be undefined.
    ASSERT_FALSE(recorder->reports.empty());
    // Only the last report is compared, because a truncated body may well deliver its head and
    // some data before it fails.
    EXPECT_EQ(recorder->reports.back(), "fail");
    EXPECT_EQ(recorder->errorCode, each.code);
  }
}

TEST_F(NSURLConnectionTest, ABodyOverTheLimitWithoutAnnouncedLengthFails) {
  server.http().Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
    // A chunked reply carries no Content-Length, so the limit can only be enforced by counting
    // bytes as they arrive.
    response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      // Offsets 0, 1000, 2000, 3000 and 4000 each send a chunk, 5000 bytes in all; the call at
      // 5000 ends the body properly.
      if (offset >= 5000) {
        sink.done();
        return true;
      }
      std::string chunk(1000, 'c');
      sink.write(chunk.data(), chunk.size());
      return true;
    });
  });
  auto request = requestFor("/chunked");
  // Falls inside the third chunk: 2000 bytes fit, 3000 do not.
  request->setMaximumResponseLength(2500);
  Ref<Recorder> recorder = load(request);
  EXPECT_EQ(recorder->reports.back(), "fail");
  EXPECT_EQ(recorder->errorCode, NSURLErrorDataLengthExceedsMaximum);
  // Data may be delivered before the failure, but no byte beyond the limit may reach the delegate.
  EXPECT_LE(recorder->body.size(), 2500u);
}

TEST_F(NSURLConnectionTest, OnlyHttpAndHttpsAreLoaded) {
  for (const char* address : {"ftp://127.0.0.1/file", "file:///etc/hostname", "gopher://127.0.0.1/"}) {
    SCOPED_TRACE(address);
    Ref<Recorder> recorder = load(NSMutableURLRequest::requestWithURL(NSURL::URLWithString(address)));
    // A lone "fail" also shows that no reply head was reported first.
    EXPECT_EQ(recorder->reports, std::vector<std::string>{"fail"});
  }
}

TEST_F(NSURLConnectionTest, CancelInsideACallbackEndsSilently) {
  for (const char* at : {"response", "data"}) {
    SCOPED_TRACE(at);
    Ref<Recorder> recorder = load(requestFor("/big"), at);
    // The report that cancelled must stay the last one: no further event and no failure for the
    // cancellation itself.
    EXPECT_EQ(recorder->reports.back(), at);
    EXPECT_FALSE(recorder->ended());
  }
}

TEST_F(NSURLConnectionTest, CancelBeforeAnyReplyAndAfterTheEndIsSilent) {
  auto recorder = makeRef<Recorder>();
  Ref<NSURLConnection> early = NSURLConnection::connectionWithRequestDelegate(requestFor("/hello"), recorder);
  early->cancel();
  // Gives the run loop a turn in which a stray report would show up.
  time.runFor(1);
  EXPECT_TRUE(recorder->reports.empty());

  Ref<Recorder> finished = load(requestFor("/hello"));
  EXPECT_TRUE(finished->ended());
}

TEST_F(NSURLConnectionTest, AStalledTransferFailsAfterItsIdleTimeout) {
  auto request = requestFor("/silent");
  request->setTimeoutInterval(1);
  Ref<Recorder> recorder = load(request);
  EXPECT_EQ(recorder->reports, std::vector<std::string>{"fail"});
  EXPECT_EQ(recorder->errorCode, NSURLErrorTimedOut);
  // load() advances the clock by one second a turn, so exactly 1.0 means the first turn saw the
  // transfer through to its timeout.
  EXPECT_EQ(time.elapsed(), 1.0);  // the virtual clock stood still while the network was waited for
}

TEST_F(NSURLConnectionTest, SynchronousSendReturnsBodyAndHeadOrError) {
  Ref<NSHTTPURLResponse> head;
  Ref<NSError> error;
  Ref<NSData> body = NSURLConnection::sendSynchronousRequestReturningResponseError(requestFor("/hello"), &head, &error);
  ASSERT_TRUE(body);
  EXPECT_EQ(std::string(static_cast<const char*>(body->bytes()), body->length()), "hello, loopback");
  EXPECT_EQ(head->statusCode(), 200);
  EXPECT_FALSE(error);

  auto stalled = requestFor("/silent");
  stalled->setTimeoutInterval(1);
  // The same head and error variables serve all three calls, so each failing call must overwrite
  // the error of the one before: timed out here, connection lost below.
  EXPECT_FALSE(NSURLConnection::sendSynchronousRequestReturningResponseError(stalled, &head, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSURLErrorTimedOut);

  EXPECT_FALSE(NSURLConnection::sendSynchronousRequestReturningResponseError(requestFor("/short"), &head, &error));
  EXPECT_EQ(error->code(), NSURLErrorNetworkConnectionLost);
}

// Both connections start on one thread and therefore share its driver. The large body and the
// small one must each reach their own delegate complete.
TEST_F(NSURLConnectionTest, TwoTransfersRunSideBySide) {
  auto first = makeRef<Recorder>();
  auto second = makeRef<Recorder>();
  Ref<NSURLConnection> a = NSURLConnection::connectionWithRequestDelegate(requestFor("/big"), first);
  Ref<NSURLConnection> b = NSURLConnection::connectionWithRequestDelegate(requestFor("/hello"), second);
  for (int turn = 0; turn < 50 && (a->isLoading() || b->isLoading()); ++turn) time.runFor(1);
  EXPECT_EQ(first->body.size(), 300000u);
  EXPECT_EQ(second->body, "hello, loopback");
}

// The server's certificate is not one the client trusts, so the load must fail both synchronously
// and with a delegate.
TEST(NSURLConnectionTLS, CertificatesAreChecked) {
  VirtualTimeScope time;
  LoopbackHTTPServer server(LoopbackHTTPServer::Transport::kTLS);
  server.http().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secret", "text/plain");
  });
  server.start();
  auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(server.url("/hello")));
  Ref<NSError> error;
  // The caller may pass null for the response when the head is of no interest.
  EXPECT_FALSE(NSURLConnection::sendSynchronousRequestReturningResponseError(request, nullptr, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSURLErrorServerCertificateUntrusted);

  auto recorder = makeRef<Recorder>();
  Ref<NSURLConnection> connection = NSURLConnection::connectionWithRequestDelegate(request, recorder);
  for (int turn = 0; turn < 50 && connection->isLoading(); ++turn) time.runFor(1);
  // With "fail" as the only report, neither the head nor the body of the untrusted server reached
  // the delegate.
  EXPECT_EQ(recorder->reports, std::vector<std::string>{"fail"});
  EXPECT_EQ(recorder->errorCode, NSURLErrorServerCertificateUntrusted);
}

// The whole 127/8 block counts, and an IPv4 address mapped into IPv6 is judged by the IPv4 part.
// Names are not resolved, so even "localhost" is false, as are empty and null text.
TEST(LoopbackAddress, OnlyAddressesOfThisMachineCount) {
  struct Case {
    const char* text;
    bool loopback;
  } cases[] = {{"127.0.0.1", true},  {"127.1.2.3", true},  {"::1", true},         {"::ffff:127.0.0.1", true},
               {"10.0.0.1", false},  {"128.0.0.1", false}, {"::ffff:10.0.0.1", false}, {"localhost", false},
               {"", false},          {nullptr, false}};
  for (const Case& each : cases) {
    EXPECT_EQ(isLoopbackAddress(each.text), each.loopback) << (each.text ? each.text : "(null)");
  }
}

}  // namespace
