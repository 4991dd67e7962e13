/*
 * Checks what settingNamed answers for the service settings and for the offline featured
 * information. The fixture puts the source tree's resources in place as the main bundle and gives
 * each test a temporary home. The first test writes a settings file, reads settings by name, then
 * writes a different file and reads again in the same process, so an answer remembered from the
 * first file would fail it. The second test needs no settings file.
 */
#include <gtest/gtest.h>

#include "app/shell/BBHAppDelegate.h"
#include "app/shell/KNAppSpecificSettingsController+BopBopHavocII.h"
#include "gameplay/testing/BundledSong.h"
#include "net/Settings/KNAppSpecificSettingsController.h"
#include "net/testing/ServiceSettingsFile.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"

namespace {

// An answer for which castRef gives no string reads "nil", so a missing setting shows up as a
// plain mismatch instead of a null dereference.
std::string setting(const char* name) {
  const auto text = castRef<NSString>(KNAppSpecificSettingsController::settingNamed(name));
  return text ? text->utf8() : "nil";
}

class KNAppSpecificSettingsBopBopHavocIITest : public testing::Test {
 protected:
  void SetUp() override { resources = useSourceResourcesAsBundle(); }
  // The main bundle path is static and outlives the fixture, so it is set again here; otherwise
  // the next test in the process would inherit this one's.
  void TearDown() override { NSBundle::setMainBundlePath(""); }
  TemporaryHome home;
  std::string resources;
};

TEST_F(KNAppSpecificSettingsBopBopHavocIITest, EachValueLivesOnceInTheSettingsFile) {
  ASSERT_TRUE(writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"appEndpoint", "http://127.0.0.1:8/app"},
                                                                            {"apiKey", "KEY-1"},
                                                                            {"apiSecret", "SECRET-1"}})));
  // Two names can share one stored value: the file holds only appEndpoint, yet kithNetEndpoint
  // answers the same address, as liveApiKey does for apiKey and liveApiSecret for apiSecret. This
  // file has no liveEndpoint, so that answer has to come from elsewhere.
  const std::pair<const char*, const char*> first[] = {
      {"appEndpoint", "http://127.0.0.1:8/app"}, {"kithNetEndpoint", "http://127.0.0.1:8/app"},
      {"apiKey", "KEY-1"},                       {"liveApiKey", "KEY-1"},
      {"apiSecret", "SECRET-1"},                 {"liveApiSecret", "SECRET-1"},
      {"liveEndpoint", "https://live.bopbop.invalid/index.php"}};
  for (const auto& [name, value] : first) EXPECT_EQ(setting(name), value) << name;

  ASSERT_TRUE(writeServiceSettingsFile(NSDictionary::dictionaryWithEntries(
      {{"appEndpoint", "http://127.0.0.1:9/app"}, {"apiKey", "KEY-2"}, {"liveEndpoint", "http://127.0.0.1:9/live"}})));
  // The second file leaves out apiSecret, so liveApiSecret must not stay at SECRET-1 but go back
  // to its default. liveEndpoint goes the other way: now that the file has one, it replaces the
  // default.
  const std::pair<const char*, const char*> second[] = {
      {"kithNetEndpoint", "http://127.0.0.1:9/app"}, {"liveApiKey", "KEY-2"},
      {"liveApiSecret", "83ED0790-7AA7-43B7-AFE0-1A2C629B729D"}, {"liveEndpoint", "http://127.0.0.1:9/live"}};
  for (const auto& [name, value] : second) EXPECT_EQ(setting(name), value) << name << ": the home's file overrides";
}

TEST_F(KNAppSpecificSettingsBopBopHavocIITest, TheOfflineFeaturedInformationNamesTheApplication) {
  const id offline = KNAppSpecificSettingsController::settingNamed("randomOfflineFeaturedInformation");
  const auto featured = castRef<NSDictionary>(offline);
  ASSERT_TRUE(featured);
  EXPECT_EQ(featured->count(), 1u);
  const auto button = castRef<NSDictionary>(featured->objectForKey("featuredButton"));
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEqualToDictionary(
      NSDictionary::dictionaryWithEntries({{"title_top", ""}, {"title_middle", "BopBop"}, {"title_bottom", ""}}).get()));
  // The first dictionary is still held by `featured`, so the second cannot be a new object at a
  // reused address.
  EXPECT_NE(castRef<NSDictionary>(KNAppSpecificSettingsController::settingNamed("randomOfflineFeaturedInformation")),
            featured)
      << "a new dictionary each time";
}

}  // namespace
