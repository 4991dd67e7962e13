/*
 * Tests what the app delegate does with the featured information: it keeps it, announces it by
 * notification, falls back to offline information, and fetches the startup image named under
 * "loadingSrc". The image comes from a loopback server as the ui clock runs and ends as a file
 * plus its address in the user defaults, two values that must change together. The image tests
 * first run the clock for a second, because the launch sends its own request and a late answer
 * would replace the information they set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/shell/testing/ShellFixture.h"
#include "gameplay/BBHGameController.h"
#include "platform/foundation/FileData.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

class BBHAppDelegateFeaturedTest : public ShellFixture {
 protected:
  // The base fixture goes first, because `root` is used below as the observer. The route is added
  // before the server starts, so no request can miss it. The null object in the registration
  // accepts the notification from any sender.
  void SetUp() override {
    ShellFixture::SetUp();
    images.http().Get("/startup.png", [this](const httplib::Request&, httplib::Response& response) {
      ++fetches;
      response.set_content(kImage, "image/png");
    });
    images.start();
    NSNotificationCenter::defaultCenter()->addObserver(
        root, [this](NSNotification*) { ++announcements; }, "BBHFeaturedInfoBecameAvailableNotification", nullptr);
  }
  // A missing file reads as "none", which differs from each image text the servers here send.
  static std::string storedImage() {
    const auto data = FileData::dataWithContentsOfFile(BBHAppDelegate::startupImagePath());
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "none";
  }
  static std::string recordedImageURL() {
    return textOrNil(NSUserDefaults::standardUserDefaults()->stringForKey("kBBHStartupImageURLString"));
  }

  // The bytes are stored as they arrive. This text is no PNG in spite of its content type, and it
  // still has to come back unchanged.
  static constexpr const char* kImage = "not really a png";
  LoopbackHTTPServer images;
  // Atomic because the server's handler counts on its own thread while the test reads the value.
  std::atomic<int> fetches = 0;
  int announcements = 0;
};

TEST_F(BBHAppDelegateFeaturedTest, NothingUsableFromTheServiceShowsTheOfflineInformation) {
  BBHAppDelegate& app = launchToHomeScreen();
  // Nil, a string and an array: none of them is a dictionary, so each counts as no answer.
  const id answers[] = {nullptr, id("featured"_ns), id(NSArray::arrayWithObjects({1}))};
  for (const id& answer : answers) {
    // Reset in each round, which also leaves out an announcement made during the launch.
    announcements = 0;
    app.setValueForKey(answer, "featuredInformation");
    ASSERT_TRUE(app.featuredInformation());
    // This asks for the offline information a second time, so the check relies on both calls
    // giving equal contents.
    EXPECT_TRUE(app.featuredInformation()->isEqualToDictionary(app.randomOfflineFeaturedInformation().get()));
    EXPECT_EQ(announcements, 1);
  }
}

TEST_F(BBHAppDelegateFeaturedTest, TheServicesAnswerAtLaunchBecomesTheFeaturedInformation) {
  const auto featured = NSDictionary::dictionaryWithEntries(
      {{"featuredButton", NSDictionary::dictionaryWithEntries({{"title_top", "New"}, {"url", "http://127.0.0.1/f"}})},
       {"BopBopJiveAppStoreURL", "https://127.0.0.1/jive"},
       {"videoAds", NSDictionary::dictionaryWithEntries({{"bootup", 1}})}});
  // Queued before the launch, because the launch itself sends the request.
  service().answer("get_featured", FakeGameService::Answer::ok(featured));
  BBHAppDelegate& app = launch();
  ui.runFor(1);
  service().answer("get_featured", FakeGameService::Answer::ok(NSDictionary::dictionary()));
  ASSERT_TRUE(app.featuredInformation());
  EXPECT_TRUE(app.featuredInformation()->isEqualToDictionary(featured.get()));
  EXPECT_EQ(textOrNil(NSUserDefaults::standardUserDefaults()->stringForKey("BopBopJiveAppStoreURL")), "https://127.0.0.1/jive");
  // The number 1 under "bootup" in "videoAds" is what makes the root show an ad.
  EXPECT_TRUE(logged("root: show ad 0")) << logText();
  EXPECT_EQ(announcements, 1);
}

TEST_F(BBHAppDelegateFeaturedTest, ValuesOfTheWrongTypeCountAsAbsent) {
  BBHAppDelegate& app = launchToHomeScreen();
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries({{"BopBopJiveAppStoreURL", 12},
                                                                  {"videoAds", "bootup"},
                                                                  {"loadingSrc", NSArray::arrayWithObjects({1})}}));
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("BopBopJiveAppStoreURL"));
  // The text "1" is not a number, so it shows no ad; the number 0 in the next call is of the right
  // type and means no ad.
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries(
      {{"videoAds", NSDictionary::dictionaryWithEntries({{"bootup", "1"}})}}));
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries(
      {{"videoAds", NSDictionary::dictionaryWithEntries({{"bootup", 0}})}}));
  EXPECT_TRUE(log->empty()) << logText();
  // One announcement for each of the three calls: information with unusable values is still
  // announced.
  EXPECT_EQ(announcements, 3);
}

TEST_F(BBHAppDelegateFeaturedTest, TheStartupImageIsFetchedOncePerAddressAndDroppedWhenNoneIsNamed) {
  BBHAppDelegate& app = launchToHomeScreen();
  ui.runFor(1);  // the launch's own answer
  const std::string address = images.url("/startup.png");
  const auto naming = NSDictionary::dictionaryWithEntries({{"loadingSrc", address}});
  app.setFeaturedInformation(naming);
  ui.runFor(1);
  EXPECT_EQ(storedImage(), kImage);
  EXPECT_EQ(recordedImageURL(), address);
  EXPECT_EQ(fetches, 1);

  // The address equals the recorded one, so the stored file is kept and no request goes out.
  app.setFeaturedInformation(naming);
  ui.runFor(1);
  EXPECT_EQ(fetches, 1) << "the stored image is that address's";

  // Takes effect without running the clock: the file and the recorded address go together.
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries({{"loadingSrc", ""}}));
  EXPECT_EQ(storedImage(), "none");
  EXPECT_EQ(recordedImageURL(), "nil");
}

TEST_F(BBHAppDelegateFeaturedTest, AFailedOrRefusedFetchKeepsTheStoredImage) {
  BBHAppDelegate& app = launchToHomeScreen();
  ui.runFor(1);  // the launch's own answer
  const std::string address = images.url("/startup.png");
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries({{"loadingSrc", address}}));
  ui.runFor(1);
  ASSERT_EQ(storedImage(), kImage);

  // The first address has no route on the server and fails there; the second has a scheme that is
  // refused.
  const std::string elsewhere[] = {images.url("/missing.png"), "file:///etc/hostname"};
  for (const std::string& other : elsewhere) {
    app.setFeaturedInformation(NSDictionary::dictionaryWithEntries({{"loadingSrc", other}}));
    ui.runFor(1);
    EXPECT_EQ(storedImage(), kImage) << other;
    // The recorded address says where the stored file came from. If it moved to the failed
    // address, the old image would pass for the new one and a later fetch would be skipped.
    EXPECT_EQ(recordedImageURL(), address) << other;
  }
}

TEST_F(BBHAppDelegateFeaturedTest, AGameStartCancelsTheStartupImageDownload) {
  LoopbackHTTPServer slow;
  // The handler holds its answer until release(), so the download cannot finish before the game
  // start is posted.
  slow.http().Get("/startup.png", [&slow](const httplib::Request&, httplib::Response& response) {
    slow.waitUntilReleased();
    response.set_content(kImage, "image/png");
  });
  slow.start();
  BBHAppDelegate& app = launchToHomeScreen();
  ui.runFor(1);  // the launch's own answer
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries({{"loadingSrc", slow.url("/startup.png")}}));
  // As the game controller posts it when a game starts.
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(BBHGameWillStartNotificationName, nullptr);
  slow.release();
  // Gives the released answer time to arrive, so the checks show that a cancelled download stores
  // nothing even then.
  ui.runFor(0.5);
  EXPECT_EQ(storedImage(), "none");
  EXPECT_EQ(recordedImageURL(), "nil");
}

TEST_F(BBHAppDelegateFeaturedTest, AnAddressNamedWhileAnotherIsFetchedReplacesIt) {
  LoopbackHTTPServer slow;
  slow.http().Get("/old.png", [&slow](const httplib::Request&, httplib::Response& response) {
    slow.waitUntilReleased();
    response.set_content("the old image", "image/png");
  });
  slow.start();
  BBHAppDelegate& app = launchToHomeScreen();
  ui.runFor(1);  // the launch's own answer
  const std::string newer = images.url("/startup.png");
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries({{"loadingSrc", slow.url("/old.png")}}));
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries({{"loadingSrc", newer}}));
  // Names the address already being fetched, which must let that download go on and not begin
  // again.
  app.setFeaturedInformation(NSDictionary::dictionaryWithEntries({{"loadingSrc", newer}}));
  // The newer image completes while the old answer is still held back. Releasing the old one
  // afterwards checks that a late answer cannot overwrite it. `fetches` counts requests to the
  // fixture's server, so the old request is not in it.
  ui.runFor(1);
  slow.release();
  ui.runFor(0.5);
  EXPECT_EQ(storedImage(), kImage);
  EXPECT_EQ(recordedImageURL(), newer);
  EXPECT_EQ(fetches, 1) << "naming the address being fetched again starts no second fetch";
}

}  // namespace
