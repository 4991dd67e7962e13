/*
 * Checks how the two settings files merge, how limits treat unusable numbers, how application
 * settings are found by name, and what the source tree's own settings file holds. The fixture
 * supplies a temporary home with a bundle folder inside it, and the defaults apply until a test
 * writes a file. One test rewrites the home file several times and expects each change to count at
 * once. The last test uses neither folder and needs BOPBOP_SOURCE_DIR in the environment.
 */
#include "net/Settings/ServiceSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "net/Settings/KNAppSpecificSettingsController.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/runtime/Class.h"
#include "net/testing/ServiceSettingsFile.h"

namespace {

class ServiceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = home.path() + "/bundle";
    std::filesystem::create_directories(bundle);
    NSBundle::setMainBundlePath(bundle);
  }
  // The main bundle path is shared by the whole process, so a later test would otherwise inherit
  // this test's folder.
  void TearDown() override { NSBundle::setMainBundlePath(""); }

  TemporaryHome home;
  std::string bundle;
};

TEST_F(ServiceSettingsTest, TheHomeFileOverridesTheBundleKeyByKey) {
  PropertyListFile::writeToFileAtomically(
      NSDictionary::dictionaryWithEntries({{"appEndpoint", "https://bundle.invalid/index.php"}, {"apiKey", "BUNDLE-KEY"}}),
      bundle + "/ServiceSettings.plist", true);
  writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"appEndpoint", "http://127.0.0.1:9/index.php"}}));
  EXPECT_EQ(textOf(ServiceSettings::stringForKey("appEndpoint")), "http://127.0.0.1:9/index.php");
  EXPECT_EQ(textOf(ServiceSettings::stringForKey("apiKey")), "BUNDLE-KEY");
  EXPECT_FALSE(ServiceSettings::stringForKey("liveEndpoint"));
}

TEST_F(ServiceSettingsTest, LimitsFallBackToTheirDefaultsUnlessPositiveNumbers) {
  EXPECT_EQ(ServiceSettings::transferIdleTimeout(), 60.0);
  EXPECT_EQ(ServiceSettings::maximumReplyLength(), 4 * 1024 * 1024);
  // Two ways to be unusable: "soon" fails the cast to a number, and -5 is a number but not above
  // zero.
  writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"transferIdleTimeout", "soon"}, {"maximumReplyLength", -5}}));
  EXPECT_EQ(ServiceSettings::transferIdleTimeout(), 60.0);
  EXPECT_EQ(ServiceSettings::maximumReplyLength(), 4 * 1024 * 1024);
  writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"transferIdleTimeout", 2.5}, {"maximumReplyLength", 1000}}));
  EXPECT_EQ(ServiceSettings::transferIdleTimeout(), 2.5);
  EXPECT_EQ(ServiceSettings::maximumReplyLength(), 1000);
  EXPECT_EQ(ServiceSettings::maximumDownloadLength(), 256 * 1024 * 1024);
  writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"maximumDownloadLength", 1e12}}));
  EXPECT_EQ(ServiceSettings::maximumDownloadLength(), 2147483647);  // the byte counters are 32-bit
}

TEST(KNAppSpecificSettingsController, TheBaseAnswersNilAndIsFoundByName) {
  for (const char* operation : {"kithNetEndpoint", "appEndpoint", "apiKey", "apiSecret", "liveEndpoint", "liveApiKey",
                                "liveApiSecret", "randomOfflineFeaturedInformation"}) {
    Class* settings = NSClassFromString("KNAppSpecificSettingsController");
    ASSERT_TRUE(settings);
    // Checked separately because settingNamed() answers nil both for a missing operation and for
    // one that returns nil.
    EXPECT_TRUE(settings->respondsToSelector(Selector(operation))) << operation;
    EXPECT_FALSE(KNAppSpecificSettingsController::settingNamed(operation)) << operation;
  }
  EXPECT_FALSE(KNAppSpecificSettingsController::settingNamed("noSuchSetting"));
  // The colon gives this selector one argument, so the argument count alone rules it out.
  EXPECT_FALSE(KNAppSpecificSettingsController::settingNamed("takes:"));
}

}  // namespace

TEST(ServiceSettingsBundle, ShippedEndpointsAreHttps) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  ASSERT_TRUE(source);
  Ref<NSDictionary> shipped =
      PropertyListFile::dictionaryWithContentsOfFile(std::string(source) + "/resources/ServiceSettings.plist");
  ASSERT_TRUE(shipped);
  int endpoints = 0;
  for (const auto& [key, value] : *shipped) {
    if (!key->description().ends_with("Endpoint")) continue;
    ++endpoints;
    EXPECT_TRUE(value->description().starts_with("https://")) << key->description();
  }
  // Without a minimum count the loop would also pass on a file that holds no endpoint.
  EXPECT_GE(endpoints, 2);
}
