/*
 * Checks NSBundle against a real folder built anew for each test, because the lookups depend on
 * what exists on disk. SetUp fills the folder and makes it the main bundle; the tests then look up
 * files, read Info.plist and translate texts through that bundle. The main bundle is shared by the
 * whole process, so TearDown resets it before the next test runs.
 */
#include "platform/foundation/NSBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"

namespace {

// TearDown runs before the members are destroyed, so the main bundle is already reset when folder_
// goes away.
class NSBundleTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.file("resources");
    // The content "x" is never read; only the presence of these files matters to the lookups.
    for (const char* file : {"logo.png", "Themes/Retro.bbhTheme/theme.cfg", "en.lproj/Main.xib", "game_defaults.cfg",
                             "BopBopCore.bundle/Rewards.plist"}) {
      // An ofstream creates no missing folders, so the parents have to exist before the file is
      // opened.
      std::filesystem::create_directories(std::filesystem::path(root_ + "/" + file).parent_path());
      std::ofstream(root_ + "/" + file) << "x";
    }
    PropertyListFile::writeToFileAtomically(
        NSDictionary::dictionaryWithEntries({{"CFBundleIdentifier", "com.example.bopbop"},
                                             {"CFBundleVersion", "2.1"},
                                             {"kBBHLongAppName", "BopBop Havoc"}}),
        root_ + "/Info.plist", true);
    // The en.lproj folder is there by now because the loop made it for Main.xib.
    PropertyListFile::writeToFileAtomically(NSDictionary::dictionaryWithEntries({{"Play", "Jouer"}}),
                                            root_ + "/en.lproj/Localizable.strings", true);
    NSBundle::setMainBundlePath(root_);
  }
  void TearDown() override { NSBundle::setMainBundlePath(""); }

  TemporaryHome folder_;
  std::string root_;
};

// Each case joins name and type: "logo" with "png" or ".png" finds logo.png, so a leading dot is
// accepted. "Main" is found through en.lproj, while "theme" needs its directory because subfolders
// are not searched. An empty name finds nothing even with a type.
TEST_F(NSBundleTest, ResourcesAreFoundByNameTypeAndFolder) {
  auto bundle = NSBundle::mainBundle();
  struct Case {
    const char* name;
    const char* type;
    const char* directory;
    const char* found;  // relative to the bundle, or null
  } cases[] = {
      {"logo", "png", "", "logo.png"},
      {"logo.png", "", "", "logo.png"},
      {"logo", ".png", "", "logo.png"},
      {"logo", "jpg", "", nullptr},
      {"Main", "xib", "", "en.lproj/Main.xib"},
      {"theme", "cfg", "Themes/Retro.bbhTheme", "Themes/Retro.bbhTheme/theme.cfg"},
      {"theme", "cfg", "", nullptr},
      {"Themes", "", "", "Themes"},
      {"BopBopCore", "bundle", "", "BopBopCore.bundle"},
      {"", "png", "", nullptr},
  };
  for (const auto& test : cases) {
    auto path = bundle->pathForResourceOfTypeInDirectory(test.name, test.type, test.directory);
    if (test.found) {
      // ASSERT ends the test here on a miss, as the next line would go through a null path.
      ASSERT_TRUE(path) << test.name;
      EXPECT_EQ(path->utf8(), root_ + "/" + test.found);
    } else {
      EXPECT_FALSE(path) << test.name << "." << test.type;
    }
  }
}

TEST_F(NSBundleTest, InfoDictionaryGivesIdentifierAndVersion) {
  auto bundle = NSBundle::mainBundle();
  EXPECT_EQ(bundle->bundleIdentifier()->utf8(), "com.example.bopbop");
  EXPECT_EQ(bundle->bundleVersion()->utf8(), "2.1");
  EXPECT_EQ(castRef<NSString>(bundle->objectForInfoDictionaryKey("kBBHLongAppName"))->utf8(), "BopBop Havoc");
  // Compares pointers: the same bundle object must come back, not an equal one.
  EXPECT_EQ(NSBundle::bundleForClass(NSBundle::staticClass()).get(), bundle.get());
  auto core = NSBundle::bundleWithPath(bundle->pathForResourceOfType("BopBopCore", "bundle")->utf8());
  ASSERT_TRUE(core);
  EXPECT_FALSE(core->isLoaded());
  EXPECT_TRUE(core->load());
  EXPECT_TRUE(core->pathForResourceOfType("Rewards", "plist"));
  // Without an Info.plist the dictionary is empty rather than nil, so count() can be called on it,
  // while the identifier is nil.
  EXPECT_EQ(core->infoDictionary()->count(), 0u);
  EXPECT_FALSE(core->bundleIdentifier());
  EXPECT_FALSE(NSBundle::bundleWithPath(root_ + "/NoSuch.bundle"));
}

TEST_F(NSBundleTest, TextsAreLookedUpByTheirEnglishText) {
  EXPECT_EQ(NSLocalizedString("Play", "menu button")->utf8(), "Jouer");
  EXPECT_EQ(NSLocalizedString("Pause", "menu button")->utf8(), "Pause");
  EXPECT_EQ(NSBundle::mainBundle()->localizedStringForKeyValueTable("Pause", "Wait", "")->utf8(), "Wait");
  // No file exists for the table "Other" and the value is empty, so the key itself comes back
  // although "Play" is in the default table.
  EXPECT_EQ(NSBundle::mainBundle()->localizedStringForKeyValueTable("Play", "", "Other")->utf8(), "Play");
}

TEST_F(NSBundleTest, MainBundleCanBeNamedByTheEnvironment) {
  // Drops the path given by SetUp, which would otherwise win. The variable is set only afterwards,
  // so this passes only if the search waits until mainBundle() is called.
  NSBundle::setMainBundlePath("");
  ::setenv("BOPBOP_RESOURCES", root_.c_str(), 1);
  EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), root_);
  ::unsetenv("BOPBOP_RESOURCES");
}

}  // namespace
