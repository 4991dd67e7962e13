/*
 * Runs image requests against a local server and reads the outcome from a recording delegate. The
 * fixture's fetch starts a request and turns the virtual clock until the delegate has an answer.
 * The hit counter and the request's final URL show whether the network or a disk copy served the
 * image. The temporary home holds the disk copies.
 */
#include "net/Networking/Images/ImageRequest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "net/testing/ServiceSettingsFile.h"
#include "net/testing/TestImageBytes.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/net/URLErrors.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

// Records the last answer. A width of -1 and an empty error domain both mean that nothing has come
// yet, which is what answered() tests.
class ImageRequestTestDelegate : public NSObject, public ImageRequestDelegate {
 public:
  int imageWidth = -1;
  std::string errorDomain;
  NSInteger errorCode = 0;
  void imageRequestReceivedImage(ImageRequest*, UIImage* image) override { imageWidth = int(image->size().width); }
  void imageRequestFailedWithError(ImageRequest*, NSError* error) override {
    errorDomain = error->domain()->utf8();
    errorCode = error->code();
  }
  bool answered() const { return imageWidth >= 0 || !errorDomain.empty(); }
};

class ImageRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.http().Get("/picture", [this](const httplib::Request&, httplib::Response& response) {
      ++hits;
      response.set_content(testPNGBytes(6, 3), "image/png");
    });
    server.http().Get("/text", [this](const httplib::Request&, httplib::Response& response) {
      ++hits;
      response.set_content("not a picture", "text/plain");
    });
    // Not counted in hits, as the test that uses it looks at the error alone.
    server.http().Get("/large", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(testPNGBytes(kLargeWidth, 40), "image/png");
    });
    server.start();
  }

  static constexpr int kLargeWidth = 300;

  Ref<NSURL> url(const std::string& path) { return NSURL::URLWithString(server.url(path)); }
  // The request holds its delegate weakly, so the local Ref keeps the delegate alive while the
  // clock turns. `made` hands out the request for a look at the URL it really used. After 400
  // turns of 0.05, 20 virtual seconds, the delegate is returned even if unanswered.
  Ref<ImageRequestTestDelegate> fetch(const Ref<NSURL>& address, Ref<ImageRequest>* made = nullptr) {
    auto delegate = makeRef<ImageRequestTestDelegate>();
    auto request = makeRef<ImageRequest>(address);
    request->setDelegate(delegate);
    request->fetch();
    if (made) *made = request;
    for (int turn = 0; turn < 400 && !delegate->answered(); ++turn) time.runFor(0.05);
    return delegate;
  }

  TemporaryHome home;
  VirtualTimeScope time;
  LoopbackHTTPServer server;
  std::atomic<int> hits{0};
};

TEST_F(ImageRequestTest, FailuresCarryTheirDomainAndCode) {
  struct Case {
    std::string path;
    std::string domain;
    NSInteger code;
  };
  // A picture one byte over the limit fails like any cut transfer; the other answers are shorter.
  ASSERT_TRUE(writeServiceSettingsFile(
      NSDictionary::dictionaryWithEntries({{"maximumReplyLength", int64_t(testPNGBytes(kLargeWidth, 40).size()) - 1}})));
  // Three ways to fail: no route for the path gives the HTTP status as the code, a good answer
  // that is no picture gives kUndecodableImage, and a reply over the limit gives the URL loading
  // error.
  for (const Case& each : {Case{"/missing", "HTTP", 404}, Case{"/text", "ImageRequest", 1},
                           Case{"/large", NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum}}) {
    SCOPED_TRACE(each.path);
    Ref<ImageRequestTestDelegate> delegate = fetch(url(each.path));
    EXPECT_EQ(delegate->errorDomain, each.domain);
    EXPECT_EQ(delegate->errorCode, each.code);
    EXPECT_FALSE(std::filesystem::exists(ImageRequest::cachePathForURL(url(each.path))));  // nothing kept for later
  }
}

TEST_F(ImageRequestTest, ADiskCopyStandsInForTheNetworkForFourDays) {
  EXPECT_EQ(fetch(url("/picture"))->imageWidth, 6);
  const std::string copy = ImageRequest::cachePathForURL(url("/picture"));
  ASSERT_TRUE(std::filesystem::exists(copy));
  // An MD5 written in hexadecimal has 32 digits.
  EXPECT_EQ(std::filesystem::path(copy).filename().string().size(), 32u);

  Ref<ImageRequest> fromDisk;
  EXPECT_EQ(fetch(url("/picture"), &fromDisk)->imageWidth, 6);
  // The URL was exchanged when the request was made, so the server saw just the first fetch.
  EXPECT_TRUE(fromDisk->url()->isFileURL());
  EXPECT_EQ(hits, 1);

  // Written just over four days before the clock's now: stale.
  const double stale = NSDate::date()->timeIntervalSinceDate(NSDate::dateWithTimeIntervalSince1970(0).get()) - 345601;
  // The file time takes whole seconds, and cutting the fraction can only make the copy older: its
  // age is at least 345601 seconds against a lifetime of 345600.
  const struct utimbuf times {static_cast<time_t>(stale), static_cast<time_t>(stale)};
  ASSERT_EQ(::utime(copy.c_str(), &times), 0);
  Ref<ImageRequest> fromNetwork;
  EXPECT_EQ(fetch(url("/picture"), &fromNetwork)->imageWidth, 6);
  // The stale copy is passed over, so the request keeps its web URL and the server is hit a second
  // time.
  EXPECT_FALSE(fromNetwork->url()->isFileURL());
  EXPECT_EQ(hits, 2);
}

TEST_F(ImageRequestTest, AFileURLAnswersOnTheNextTurn) {
  const std::string path = home.file("local.png");
  const std::string png = testPNGBytes(4, 4);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
  auto delegate = makeRef<ImageRequestTestDelegate>();
  auto request = makeRef<ImageRequest>(NSURL::fileURLWithPath(path));
  request->setDelegate(delegate);
  request->fetch();
  // The answer must not arrive inside fetch(), even for a local file: a caller can finish its own
  // setup before the delegate is called.
  EXPECT_FALSE(delegate->answered());
  time.runFor(0.01);
  EXPECT_EQ(delegate->imageWidth, 4);
}

}  // namespace
