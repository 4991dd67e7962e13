// The party's settings: defaults, the bundle's file, the home's file over it, and values refused.

#include "net/Networking/Live/PartySettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/net/UdpSocket.h"

namespace {

// Gives each test a temporary home with an empty bundle folder inside it as the main bundle. The
// destructor resets the bundle path, which is process-wide and would otherwise carry over into
// later tests.
class PartySettingsTest : public ::testing::Test {
 protected:
  PartySettingsTest() {
    std::filesystem::create_directories(bundle);
    NSBundle::setMainBundlePath(bundle);
  }
  ~PartySettingsTest() override { NSBundle::setMainBundlePath(""); }
  static void write(const Ref<NSDictionary>& settings, const std::string& folder) {
    PropertyListFile::writeToFileAtomically(settings, folder + "/PartySettings.plist", true);
  }

  // Must stay declared before the bundle path, whose initializer calls it.
  TemporaryHome home;
  std::string bundle = home.file("bundle");
};

TEST_F(PartySettingsTest, DefaultsStandWithoutAFileAndForValuesRefused) {
  // The pass without a file has to come first: both passes share one home, and the file written by
  // the second stays there.
  for (bool withRefusedValues : {false, true}) {
    SCOPED_TRACE(withRefusedValues ? "values refused" : "no file");
    if (withRefusedValues) {
      // The port is past 65535, the address does not parse, and the destinations are text instead
      // of an array, which does not count as given, so the default broadcast is still added.
      write(NSDictionary::dictionaryWithEntries({{"partyPort", 70000},
                                                 {"partyBindAddress", "garbage"},
                                                 {"partyBroadcastDestinations", "255.255.255.255:1"}}),
            ApplicationHome::preferencesPath());
    }
    const PartySettings settings = PartySettings::read();
    EXPECT_EQ(settings.port, 48959);
    EXPECT_EQ(settings.bindAddress, "0.0.0.0");
    ASSERT_EQ(settings.broadcastDestinations.size(), 1u);
    EXPECT_EQ(socketAddressText(settings.broadcastDestinations[0]), "255.255.255.255:48959");
  }
}

// The port is in both files and the home's wins; the address is only in the bundle's and shows
// through.
TEST_F(PartySettingsTest, HomeFileOverridesTheBundleKeyByKey) {
  write(NSDictionary::dictionaryWithEntries({{"partyPort", 40001}, {"partyBindAddress", "127.0.0.1"}}), bundle);
  write(NSDictionary::dictionaryWithEntries(
            {{"partyPort", 40002},
             {"partyBroadcastDestinations", NSArray::arrayWithObjects({"127.0.0.1:40002", "nonsense", "127.0.0.1:0"})},
             {"playerIdSuffix", "too short"}}),
        ApplicationHome::preferencesPath());
  const PartySettings settings = PartySettings::read();
  EXPECT_EQ(settings.port, 40002);
  EXPECT_EQ(settings.bindAddress, "127.0.0.1");
  ASSERT_EQ(settings.broadcastDestinations.size(), 1u);
  EXPECT_EQ(socketAddressText(settings.broadcastDestinations[0]), "127.0.0.1:40002");
  // The file's suffix has 9 characters instead of 43, so the default stands.
  EXPECT_EQ(settings.playerIdSuffix, PartySettings().playerIdSuffix);
}

}  // namespace
