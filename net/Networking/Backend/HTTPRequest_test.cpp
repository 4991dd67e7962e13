/*
 * Runs real downloads against an HTTP server on the local machine and looks at what the target,
 * the delegate and the notification observer hear. The fixture sets up three replies (one with a
 * known length, one without, one with status 500), and start() wires a single watcher up as both
 * target and delegate. Tests then move the virtual clock on until the request has ended and
 * compare the recorded ends, the percentages and the bytes.
 */
#include "net/Networking/Backend/HTTPRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "testing/LoopbackHTTPServer.h"
#include "net/testing/ServiceSettingsFile.h"

// Target and delegate at once: records the ends and every progress report.
class DownloadWatcher : public NSObject, public HTTPRequestDelegate {
  BOPBOP_CLASS(DownloadWatcher, NSObject)

  std::vector<std::string> ends;
  // Holds the reports in order of arrival, so a test can see repeats as well as values.
  std::vector<uint32_t> progress;

  // The actions and the delegate methods add different words, so the list shows that both ways
  // were used and which came first.
  void done(HTTPRequest*) { ends.push_back("done"); }
  void failed(HTTPRequest*) { ends.push_back("failed"); }
  void httpRequestDidFinishLoading(HTTPRequest*) override { ends.push_back("didFinish"); }
  void httpRequestDidFailWithError(HTTPRequest*, NSError*) override { ends.push_back("didFail"); }
  void httpRequestChangedCompleteProgress(HTTPRequest*, uint32_t percentage) override { progress.push_back(percentage); }
};

BOPBOP_REGISTER(DownloadWatcher) {
  cls.method<&DownloadWatcher::done>("done:");
  cls.method<&DownloadWatcher::failed>("failed:");
}

namespace {

class HTTPRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.http().Get("/sized", [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(400000, "application/octet-stream", [](size_t offset, size_t length, httplib::DataSink& sink) {
        // At most 50000 bytes a call, so the 400000 take at least eight calls and the progress has
        // steps to report.
        std::string chunk(std::min<size_t>(length, 50000), char('a' + offset % 26));
        sink.write(chunk.data(), chunk.size());
        return true;
      });
    });
    server.http().Get("/unsized", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // Pieces go out at offsets 0, 50000, 100000 and 150000; at 200000 the body is closed.
        // Being chunked, the reply announces no length.
        if (offset >= 200000) {
          sink.done();
          return true;
        }
        std::string chunk(50000, 'u');
        sink.write(chunk.data(), chunk.size());
        return true;
      });
    });
    server.http().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("server says no", "text/plain");
    });
    server.start();
    // Written before a test makes its first request, because the timeout is read from the settings
    // when a request is built.
    writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"transferIdleTimeout", 7}}));
    NSNotificationCenter::defaultCenter()->addObserver(
        watcher, [this](NSNotification*) { ++failures; }, std::string(kBackendConnectionFailureNotification), nullptr);
  }
  // The observer's block captures this fixture, so it has to be removed before the fixture goes.
  void TearDown() override { NSNotificationCenter::defaultCenter()->removeObserver(watcher.get()); }

  Ref<HTTPRequest> start(const std::string& path) {
    Ref<HTTPRequest> request = HTTPRequest::dataWithURL(NSURL::URLWithString(server.url(path)));
    request->setTargetDoneActionErrorAction(watcher, Selector("done:"), Selector("failed:"));
    // The request holds its delegate weakly; the fixture's own reference keeps the watcher alive.
    request->setDelegate(watcher);
    request->startRequest();
    return request;
  }
  void runWhileLoading(const Ref<HTTPRequest>& request) {
    // Gives up after 60 turns of half a second, 30 virtual seconds, so a request that never ends
    // fails the expectations instead of hanging the test.
    for (int turn = 0; turn < 60 && request->loading(); ++turn) time.runFor(0.5);
  }

  TemporaryHome home;
  VirtualTimeScope time;
  LoopbackHTTPServer server;
  Ref<DownloadWatcher> watcher = makeRef<DownloadWatcher>();
  int failures = 0;
};

TEST_F(HTTPRequestTest, ProgressRisesToAHundredWhenTheLengthIsKnown) {
  Ref<HTTPRequest> request = start("/sized");
  runWhileLoading(request);
  EXPECT_EQ(watcher->ends, (std::vector<std::string>{"done", "didFinish"}));
  EXPECT_EQ(request->data()->length(), 400000u);
  EXPECT_TRUE(request->determinateLength());
  ASSERT_GE(watcher->progress.size(), 2u);
  EXPECT_EQ(watcher->progress.front(), 0u);  // the head: reported the first time
  EXPECT_EQ(watcher->progress.back(), 100u);
  // Strictly rising, because a percentage that has not changed is not reported again.
  for (size_t i = 1; i < watcher->progress.size(); ++i) EXPECT_LT(watcher->progress[i - 1], watcher->progress[i]);
}

TEST_F(HTTPRequestTest, ProgressWithoutALengthStaysZeroAndIsReportedOnce) {
  Ref<HTTPRequest> request = start("/unsized");
  runWhileLoading(request);
  EXPECT_EQ(request->data()->length(), 200000u);
  EXPECT_FALSE(request->determinateLength());
  // The single 0 comes from the response head. Without a length the percentage is not computed, so
  // the chunks that follow have no change to report.
  EXPECT_EQ(watcher->progress, std::vector<uint32_t>{0});
}

TEST_F(HTTPRequestTest, AServerErrorIsToldAndStillRunsTheDoneAction) {
  Ref<HTTPRequest> request = start("/broken");
  runWhileLoading(request);
  // One post for the 500 in the head; the finish that follows adds none.
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(watcher->ends, (std::vector<std::string>{"done", "didFinish"}));
  EXPECT_EQ(std::string(static_cast<const char*>(request->data()->bytes()), request->data()->length()), "server says no");
}

TEST_F(HTTPRequestTest, ATransportFailureRunsTheErrorAction) {
  // The fixture's server has no part in this: the failure has to come from the connection, without
  // any HTTP reply.
  Ref<HTTPRequest> request = HTTPRequest::dataWithURL(NSURL::URLWithString("ftp://127.0.0.1/file"));
  request->setTargetDoneActionErrorAction(watcher, Selector("done:"), Selector("failed:"));
  request->setDelegate(watcher);
  request->startRequest();
  runWhileLoading(request);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(watcher->ends, (std::vector<std::string>{"failed", "didFail"}));
}

TEST_F(HTTPRequestTest, StartingWhileLoadingChangesNothingAndCancelReportsNothing) {
  Ref<HTTPRequest> request = start("/sized");
  // Has to return at once because a connection exists; the list below expects one pair of ends,
  // not two.
  request->startRequest();
  runWhileLoading(request);
  EXPECT_EQ(watcher->ends, (std::vector<std::string>{"done", "didFinish"}));

  watcher->ends.clear();
  Ref<HTTPRequest> cancelled = start("/sized");
  cancelled->cancelRequest();
  EXPECT_FALSE(cancelled->loading());
  // Leaves time for a late report to turn up, which the empty list then rules out.
  time.runFor(2);
  EXPECT_TRUE(watcher->ends.empty());
}

TEST_F(HTTPRequestTest, AStarterMayLetGoWhileTheRequestLoads) {
  // The strong reference from start() is gone after this statement, so only the request's hold on
  // itself keeps the download going. That is why the loop watches the watcher's list and not the
  // request.
  Weak<HTTPRequest> loading = start("/sized");
  for (int turn = 0; turn < 60 && watcher->ends.empty(); ++turn) time.runFor(0.5);
  EXPECT_EQ(watcher->ends, (std::vector<std::string>{"done", "didFinish"}));
  // Ending the connection drops that last reference; a request still alive here would be a leak.
  EXPECT_TRUE(loading.expired());
}

TEST_F(HTTPRequestTest, RequestsFromAURLUseTheIdleTimeoutAndReplyLimitOfTheSettings) {
  // Replaces the file from SetUp. The test counts on the new values being used for requests built
  // from here on.
  writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"transferIdleTimeout", 7}, {"maximumReplyLength", 300000}}));
  Ref<NSURL> url = NSURL::URLWithString(server.url("/sized"));
  Ref<HTTPRequest> kept = HTTPRequest::dataWithURL(url);
  EXPECT_EQ(kept->request()->timeoutInterval(), 7.0);
  EXPECT_EQ(kept->request()->maximumResponseLength(), 300000);
  // The same object both times, since HTTPRequest keeps what it built, while HTTPPostRequest below
  // builds another at each call.
  EXPECT_EQ(kept->request(), kept->request());
  auto post = makeRef<HTTPPostRequest>(url);
  EXPECT_NE(post->request(), post->request());
  EXPECT_EQ(post->request()->timeoutInterval(), 7.0);

  // The 400000 bytes of "/sized" are over the limit: the transfer fails.
  Ref<HTTPRequest> request = start("/sized");
  runWhileLoading(request);
  EXPECT_EQ(watcher->ends, (std::vector<std::string>{"failed", "didFail"}));
  // The error action leaves in data() whatever had arrived, which must not exceed the limit.
  EXPECT_LE(request->data()->length(), 300000u);
}

}  // namespace
