/*
 * Runs BackendResponse against a loopback server on which each path gives one kind of reply, good,
 * malformed, cut short or silent. A RemoteCallReceiver records the callbacks, while the fixture
 * counts failure notifications and keeps the indicator's changes. Asynchronous ends arrive as the
 * tests advance the virtual time, so a test sends, checks the count in flight, runs the time and
 * then checks what was recorded.
 */
#include "net/Networking/Backend/BackendResponse.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "net/Networking/Backend/BackendConnection.h"
#include "net/Networking/Backend/HTTPRequest.h"
#include "net/Networking/Backend/NetworkActivity.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "testing/LoopbackHTTPServer.h"
#include "net/testing/ServiceSettingsFile.h"

// A screen's stand-in: records each callback with its arguments.
class RemoteCallReceiver : public NSObject {
  BOPBOP_CLASS(RemoteCallReceiver, NSObject)

  std::vector<std::string> calls;
  // A strong reference, so the call can still be read after its transfer has let go of it.
  Ref<BackendResponse> last;

  // The three methods take none, one and two arguments, one for each way transferEnded can call
  // back.
  void done() { calls.push_back("done"); }
  void doneWith(BackendResponse* response) {
    calls.push_back("doneWith");
    last = Ref<BackendResponse>(response);
  }
  void doneWithUserData(BackendResponse* response, NSObject* userData) {
    // A null user data is recorded as "nil", which tells a callback without user data from one
    // that received some.
    calls.push_back("doneWithUserData " + (userData ? userData->description() : std::string("nil")));
    last = Ref<BackendResponse>(response);
  }
};

// Actions are looked up by these names, so "doneWith:userData:" has to be registered although the
// method is called doneWithUserData.
BOPBOP_REGISTER(RemoteCallReceiver) {
  cls.method<&RemoteCallReceiver::done>("done");
  cls.method<&RemoteCallReceiver::doneWith>("doneWith:");
  cls.method<&RemoteCallReceiver::doneWithUserData>("doneWith:userData:");
}

namespace {

std::string plist(const id& object) {
  Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
      object, NSPropertyListXMLFormat_v1_0, 0, nullptr);
  return std::string(static_cast<const char*>(data->bytes()), data->length());
}

// Code 1 makes ok() true, and the "authenticated" name is what the connection should take over
// from the reply.
const std::string kOkReply = plist(NSDictionary::dictionaryWithEntries(
    {{"status", NSDictionary::dictionaryWithEntries({{"code", 1}, {"reason", "fine"}})},
     {"content", NSDictionary::dictionaryWithEntries({{"tracks", 3}})},
     {"authenticated", "neo"}}));

class BackendResponseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto reply = [this](const char* path, int status, std::string body) {
      // Status and body are captured by value, since the handler runs long after this helper has
      // returned.
      server.http().Post(path, [status, body](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/xml");
      });
    };
    reply("/ok", 200, kOkReply);
    reply("/notplist", 200, "<html>hello</html>");
    reply("/array", 200, plist(NSArray::arrayWithObjects({1, 2})));
    // The status is text instead of a dictionary, so the code reads as 0 while the content is
    // still found.
    reply("/statusstring", 200, plist(NSDictionary::dictionaryWithEntries({{"status", "1"}, {"content", "x"}})));
    reply("/emptycontent", 200, plist(NSDictionary::dictionaryWithEntries(
                                       {{"status", NSDictionary::dictionaryWithEntries({{"code", 7}})}, {"content", ""}})));
    reply("/unavailable", 503, kOkReply);
    // The trailing spaces push the reply past the maximumReplyLength of 1000 set below.
    reply("/big", 200, kOkReply + std::string(2000, ' '));
    server.http().Post("/dropped", [](const httplib::Request&, httplib::Response& response) {
      // A whole reply, but less than the length announced for it.
      response.set_content_provider(kOkReply.size() + 50, "application/xml",
                                    [](size_t offset, size_t, httplib::DataSink& sink) {
                                      // The second round ends the body 50 bytes short of the
                                      // announced length, so the transfer fails although a whole
                                      // property list has arrived.
                                      if (offset > 0) return false;
                                      sink.write(kOkReply.data(), kOkReply.size());
                                      return true;
                                    });
    });
    server.http().Post("/silent", [this](const httplib::Request&, httplib::Response& response) {
      // Blocks until released, so the idle timeout of 1 ends the call before any answer does.
      server.waitUntilReleased();
      response.set_content(kOkReply, "application/xml");
    });
    server.start();
    // Has to be written before the first call, because BackendResponse reads both limits in its
    // constructor.
    writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"transferIdleTimeout", 1}, {"maximumReplyLength", 1000}}));
    NSNotificationCenter::defaultCenter()->addObserver(
        receiver, [this](NSNotification*) { ++failures; }, std::string(kBackendConnectionFailureNotification), nullptr);
    NetworkActivity::setIndicatorHandler([this](bool visible) { indicator.push_back(visible); });
  }
  // Both handlers capture this fixture, so they are taken out before it is destroyed.
  void TearDown() override {
    NetworkActivity::setIndicatorHandler(nullptr);
    NSNotificationCenter::defaultCenter()->removeObserver(receiver.get());
  }

  Ref<BackendResponse> callTo(const std::string& path) {
    // Each call gets a connection of its own, so a user authenticated in one case does not show up
    // in the next. The response holds the connection, which therefore outlives this function.
    auto connection = makeRef<BackendConnection>(NSURL::URLWithString(server.url(path)), "K-1"_ns, "S-1"_ns);
    return connection->_callRemoteMethodWithParameters("get_featured", nullptr);
  }
  // Gives up after 60 turns of 0.5, or 30 seconds of virtual time, so a missing callback shows as
  // a failed expectation and not as a hang.
  void runUntilCalledBack(size_t calls) {
    for (int turn = 0; turn < 60 && receiver->calls.size() < calls; ++turn) time.runFor(0.5);
  }

  TemporaryHome home;
  VirtualTimeScope time;
  LoopbackHTTPServer server;
  Ref<RemoteCallReceiver> receiver = makeRef<RemoteCallReceiver>();
  int failures = 0;
  std::vector<bool> indicator;
};

// Every path is read both ways against the same expected row, so the two paths through
// BackendResponse cannot drift apart unnoticed.
TEST_F(BackendResponseTest, RepliesReadTheSameSynchronouslyAndAsynchronously) {
  struct Case {
    const char* path;
    NSInteger code;
    bool hasContent;
    int failures;
  } cases[] = {
      {"/ok", 1, true, 0},
      {"/notplist", 0, false, 0},
      {"/array", 0, false, 0},
      {"/statusstring", 0, true, 0},
      {"/emptycontent", 7, false, 0},
      {"/unavailable", 1, true, 1},  // a server error is told, and its body still read
      {"/dropped", 0, false, 1},
      {"/big", 0, false, 1},
      {"/silent", 0, false, 1},
  };
  for (const Case& each : cases) {
    for (bool async : {false, true}) {
      SCOPED_TRACE(std::string(each.path) + (async ? " async" : " sync"));
      // Reset for each run, since the expected number is that of a single call.
      failures = 0;
      receiver->calls.clear();
      Ref<BackendResponse> call = callTo(each.path);
      if (async) {
        call->returnTargetAction(receiver, Selector("doneWith:"));
        call = nullptr;  // the transfer keeps the call alive
        runUntilCalledBack(1);
        ASSERT_EQ(receiver->calls, std::vector<std::string>{"doneWith"});
        call = receiver->last;
      }
      // In the synchronous run this read sends the call; the later reads use the kept reply, which
      // is why failures stays at one at most.
      EXPECT_EQ(call->statusCode(), each.code);
      EXPECT_EQ(call->ok(), each.code == 1);
      EXPECT_EQ(call->content() != nullptr, each.hasContent);
      EXPECT_EQ(failures, each.failures);
      // Only the replies built from kOkReply have code 1, so the text and the user name are
      // expected just for them.
      if (each.code == 1) {
        EXPECT_EQ(textOf(call->statusText()), "fine");
        EXPECT_TRUE(call->connection()->authenticated());
      }
    }
  }
  // Failed and timed-out transfers must have been counted down as well.
  EXPECT_EQ(NetworkActivity::callsInFlight(), 0);
}

TEST_F(BackendResponseTest, ActionsGetAsManyArgumentsAsTheyDeclare) {
  callTo("/ok")->returnTargetAction(receiver, Selector("done"));
  callTo("/ok")->returnTargetActionUserData(receiver, Selector("doneWith:userData:"), "tag"_ns);
  // The action declares two arguments but no user data was given, so the second one arrives as
  // null.
  callTo("/ok")->returnTargetAction(receiver, Selector("doneWith:userData:"));
  callTo("/ok")->ignoreReturn();
  runUntilCalledBack(3);
  // The transfers may end in any order, so the records are sorted before they are compared.
  std::sort(receiver->calls.begin(), receiver->calls.end());
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"done", "doneWithUserData nil", "doneWithUserData tag"}));
  // The ignored call leaves no record to wait for, so it gets another second to end before the
  // count is checked.
  time.runFor(1);
  EXPECT_EQ(NetworkActivity::callsInFlight(), 0);
}

TEST_F(BackendResponseTest, TheIndicatorStaysUntilTheLastCallEnds) {
  callTo("/ok")->returnTargetAction(receiver, Selector("doneWith:"));
  callTo("/notplist")->returnTargetAction(receiver, Selector("doneWith:"));
  EXPECT_EQ(NetworkActivity::callsInFlight(), 2);
  runUntilCalledBack(2);
  EXPECT_EQ(NetworkActivity::callsInFlight(), 0);
  // Each start reports true, but of the two ends only the one that brings the count from 1 to 0
  // reports false.
  EXPECT_EQ(indicator, (std::vector<bool>{true, true, false}));
}

TEST_F(BackendResponseTest, EachAsynchronousSendIsATransferOfItsOwn) {
  Ref<BackendResponse> call = callTo("/ok");
  call->returnTargetAction(receiver, Selector("doneWith:"));
  // The second send must not replace the first one's action, since each transfer carries its own
  // PendingCallback.
  call->returnTargetAction(receiver, Selector("done"));
  EXPECT_EQ(NetworkActivity::callsInFlight(), 2);
  runUntilCalledBack(2);
  std::sort(receiver->calls.begin(), receiver->calls.end());
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"done", "doneWith"}));
}

TEST_F(BackendResponseTest, AClearedOrReleasedTargetIsNotCalledButTheCallEnds) {
  Ref<BackendResponse> cleared = callTo("/ok");
  cleared->returnTargetAction(receiver, Selector("doneWith:"));
  // Moves the generation from 0 to 1, so the transfer sent under 0 ends without a callback.
  cleared->clearReturnTarget();
  auto gone = makeRef<RemoteCallReceiver>();
  callTo("/ok")->returnTargetAction(gone, Selector("doneWith:"));
  // Drops the only strong reference; the pending callback holds the receiver weakly and finds
  // nothing to call.
  gone = nullptr;
  EXPECT_EQ(NetworkActivity::callsInFlight(), 2);
  // No callback is expected, so the loop waits on the count in flight instead, with the same 30
  // second limit.
  for (int turn = 0; turn < 60 && NetworkActivity::callsInFlight() > 0; ++turn) time.runFor(0.5);
  EXPECT_EQ(NetworkActivity::callsInFlight(), 0);
  EXPECT_TRUE(receiver->calls.empty());
  EXPECT_TRUE(cleared->connection()->authenticated());  // the reply still reached the connection
  EXPECT_EQ(cleared->statusCode(), 1);
}

TEST_F(BackendResponseTest, CancelIsSafeAtAnyTimeAndNeverCountsTwice) {
  Ref<BackendResponse> unsent = callTo("/ok");
  // Nothing was sent, so there is no transfer to stop and the count must not fall below zero.
  unsent->cancel();
  Ref<BackendResponse> call = callTo("/silent");
  call->returnTargetAction(receiver, Selector("doneWith:"));
  call->returnTargetAction(receiver, Selector("doneWith:"));
  EXPECT_EQ(NetworkActivity::callsInFlight(), 2);
  call->cancel();
  // The first cancel took the count from 2 to 0 and emptied the list, so this one finds nothing to
  // count down.
  call->cancel();
  call->clearReturnTarget();
  EXPECT_EQ(NetworkActivity::callsInFlight(), 0);
  EXPECT_EQ(indicator, (std::vector<bool>{true, true, false}));
  // Well past the idle timeout of 1, so a transfer that had survived the cancel would have called
  // back by now.
  time.runFor(5);
  EXPECT_TRUE(receiver->calls.empty());
}

// Each path is called once blocking and once asynchronously. The hidden words cover what goes out,
// the secret and the password, and what comes back, from the property list and from the HTML page.
TEST_F(BackendResponseTest, NeitherSecretsNorBodiesAreLogged) {
  NSLogCapture log;
  for (const char* path : {"/ok", "/dropped", "/notplist"}) {
    auto connection = makeRef<BackendConnection>(NSURL::URLWithString(server.url(path)), "K-1"_ns, "SECRET-9"_ns);
    connection->loginUsernamePassword("neo"_ns, "hunter2"_ns)->statusCode();
    connection->loginUsernamePassword("neo"_ns, "hunter2"_ns)->returnTargetAction(receiver, Selector("doneWith:"));
  }
  runUntilCalledBack(3);
  for (const std::string& line : log.lines()) {
    for (const char* hidden : {"SECRET-9", "hunter2", "tracks", "hello"}) EXPECT_EQ(line.find(hidden), std::string::npos) << line;
  }
}

TEST_F(BackendResponseTest, UserFieldsMayBeReadWhileAnotherThreadTakesReplies) {
  auto connection = makeRef<BackendConnection>(NSURL::URLWithString(server.url("/ok")), "K-1"_ns, "S-1"_ns);
  // Each round is a new call that blocks this thread until its reply has been handed to the shared
  // connection.
  std::thread live([&] {
    for (int call = 0; call < 20; ++call) connection->_callRemoteMethodWithParameters("rooms", nullptr)->statusCode();
  });
  for (int read = 0; read < 1000; ++read) {
    Ref<NSString> name = connection->authenticatedUsername();
    // The name is null until the first reply is taken and "neo" afterwards; any other value would
    // mean a read in the middle of a change.
    EXPECT_TRUE(!name || textOf(name) == "neo");
  }
  // Joined before the last check, so at least one reply has been taken, and before the connection
  // captured by reference goes out of scope.
  live.join();
  EXPECT_EQ(textOf(connection->authenticatedUsername()), "neo");
}

}  // namespace
