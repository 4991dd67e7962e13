#include "songs/BBHThemeCenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/Class.h"
#include "songs/ThemeTestImages.h"

namespace {

class ThemeCenter : public testing::Test {
 protected:
  void SetUp() override {
    bundle_ = home_.file("bundle");
    std::filesystem::create_directories(bundle_ + "/Themes");
    NSBundle::setMainBundlePath(bundle_);
    BBHThemeCenter::resetSharedCenters();
    NSNotificationCenter::defaultCenter()->addObserver(
        observer_, [this](NSNotification* note) { posted_.push_back(note->object()); },
        kBBHThemeDidChangeNotificationName, nullptr);
  }
  void TearDown() override {
    NSNotificationCenter::defaultCenter()->removeObserver(observer_.get());
    BBHThemeCenter::resetSharedCenters();
    NSBundle::setMainBundlePath("");
  }

  // A bundled theme with a background of the given pixel size.
  std::string bundledTheme(const std::string& name, int width, int height) {
    std::string folder = bundle_ + "/Themes/" + name + ".bbhTheme";
    std::filesystem::create_directories(folder);
    PropertyListFile::writeToFileAtomically(NSDictionary::dictionary(), folder + "/Info.plist", true);
    writeTestJPEG(folder + "/background.jpg", width, height);
    return folder;
  }

  TemporaryHome home_;
  std::string bundle_;
  id observer_ = makeRef<NSObject>();
  std::vector<id> posted_;
};

TEST_F(ThemeCenter, LooksUpOnlyInTheSelectedTheme) {
  auto center = makeRef<BBHThemeCenter>();
  EXPECT_FALSE(center->pathForResource("background.jpg"));

  std::string folder = bundledTheme("BBHPlatter", 2, 2);
  center->selectTheme(BBHTheme::createWithContentsOfDirectory(folder));
  ASSERT_TRUE(center->pathForResource("background.jpg"));
  EXPECT_EQ(center->pathForResource("background.jpg")->utf8(), folder + "/background.jpg");
  EXPECT_FALSE(center->pathForResource("../BBHPlatter.bbhTheme/background.jpg"));

  center->selectTheme(nullptr);
  EXPECT_FALSE(center->pathForResource("background.jpg"));
}

TEST_F(ThemeCenter, CurrentCentreFallsBackToTheSharedOneAndAnnouncesChanges) {
  Ref<BBHThemeCenter> shared = BBHThemeCenter::defaultCenter();
  EXPECT_EQ(BBHThemeCenter::defaultCenter(), shared);
  EXPECT_EQ(BBHThemeCenter::currentCenter(), shared);

  auto other = makeRef<BBHThemeCenter>();
  BBHThemeCenter::setCurrentCenter(other);
  BBHThemeCenter::setCurrentCenter(other);
  EXPECT_EQ(BBHThemeCenter::currentCenter(), other);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].get(), static_cast<NSObject*>(BBHThemeCenter::staticClass()));

  BBHThemeCenter::resetSharedCenters();
  EXPECT_NE(BBHThemeCenter::currentCenter(), other);
  EXPECT_NE(BBHThemeCenter::defaultCenter(), shared);
}

TEST_F(ThemeCenter, FolderChangeReadsItsFileNamesAndEmptiesTheImageCache) {
  PropertyListFile::writeToFileAtomically(NSDictionary::dictionaryWithEntries({{"logo", "bundled.png"}}),
                                          bundle_ + "/default_theme.plist", true);
  auto center = makeRef<BBHThemeCenter>();
  EXPECT_EQ(center->themeRoot()->utf8(), bundle_);
  ASSERT_TRUE(center->filenameLookup());
  EXPECT_EQ(center->filenameLookup()->objectForKey("logo")->description(), "bundled.png");
  // read once for every centre
  std::filesystem::remove(bundle_ + "/default_theme.plist");
  EXPECT_EQ(makeRef<BBHThemeCenter>()->filenameLookup(), center->filenameLookup());

  std::string folder = home_.file("Skin");
  std::filesystem::create_directories(folder);
  PropertyListFile::writeToFileAtomically(NSDictionary::dictionaryWithEntries({{"logo", "skin.png"}}),
                                          folder + "/theme.plist", true);
  center->imageCache()->setObjectForKey(makeRef<NSObject>(), "logo");
  center->setThemeFromFolder(folder);

  EXPECT_EQ(center->themeRoot()->utf8(), folder);
  EXPECT_EQ(center->imageCache()->count(), 0u);
  ASSERT_TRUE(center->filenameLookup());
  EXPECT_EQ(center->filenameLookup()->objectForKey("logo")->description(), "skin.png");
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0], id(center));
}

TEST_F(ThemeCenter, LoadingBackgroundOfABundledThemeByName) {
  bundledTheme("BBHPlatter", 4, 2);
  bundledTheme("Retro", 2, 6);
  std::ofstream(bundle_ + "/Themes/themes") << "the theme list lies here too";
  auto center = makeRef<BBHThemeCenter>();
  auto settings = NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 1}, {"level", 2}});

  struct Case {
    Ref<NSString> name;
    bool found;
    CGSize size;
  };
  for (const Case& test : {Case{nullptr, true, {4, 2}}, Case{NSString::string(), true, {4, 2}},
                           Case{NSString::stringWithUTF8String("Retro"), true, {2, 6}},
                           Case{NSString::stringWithUTF8String("Missing"), false, {}},
                           Case{NSString::stringWithUTF8String("../Themes/Retro"), false, {}}}) {
    Ref<UIImage> image = center->defaultBackgroundForThemeWithSettings(test.name, settings);
    ASSERT_EQ(bool(image), test.found) << (test.name ? test.name->utf8() : "nil");
    if (image) {
      EXPECT_EQ(image->size(), test.size);
    }
  }
}

}  // namespace
