/*
 * Checks how BBHTheme opens a theme folder, follows its parents and picks a loading background,
 * using real folders under a temporary home. The fixture points the main bundle into that home, so
 * bundle and Documents lookups both land in folders a test wrote. Two tables drive the
 * parameterised suites: a row lists the folders or files to lay out and the result expected, and
 * single tests cover titles, absent folders, the default theme and decoded images. Folders are
 * always laid out first and the theme opened afterwards.
 */
#include "songs/BBHTheme.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/graphics/UIImage.h"
#include "songs/ThemeTestImages.h"

namespace {

// Where a test theme lives, relative to the temporary home.
constexpr char kBundleThemes[] = "bundle/Themes";
// The bundle's root, which SetUp() hands to NSBundle. A theme placed here lies beside the Themes
// folder instead of inside it.
constexpr char kBundleTop[] = "bundle";
constexpr char kDocumentsThemes[] = "Documents/Themes";
// Outside both theme folders. A theme here can be opened by its path, but the table expects no
// parent name to reach it.
constexpr char kLoose[] = "loose";

// One theme folder for make() to write as <place>/<name>.bbhTheme. The rows fill it by position,
// so the field order matters, and a trailing false leaves out the Info.plist.
struct ThemeFolder {
  const char* place;
  const char* name;
  std::optional<const char*> parent;  // the "parentTheme" value; none: no such key
  // Paths inside the theme folder. A slash makes a subfolder, so "sounds/kick.caf" also creates a
  // folder named sounds.
  std::vector<const char*> files;
  bool infoPlist = true;
};

// A home with a bundle of its own: themes are laid out as the table says.
class ThemeFolders : public testing::Test {
 protected:
  void SetUp() override {
    // Creates the bundle folder along with Themes, so the bundle path exists even when a test puts
    // no theme there.
    std::filesystem::create_directories(home_.file(kBundleThemes));
    NSBundle::setMainBundlePath(home_.file(kBundleTop));
  }
  // The bundle path is set through a static function and would outlive the fixture, so it is reset
  // here, before home_ is destroyed.
  void TearDown() override { NSBundle::setMainBundlePath(""); }

  // For "loose" and "Child" this is <home>/loose/Child.bbhTheme, without a trailing slash. Themes
  // are written and opened through the same function, so both sides agree on the path.
  std::string folderOf(const char* place, const char* name) const {
    return home_.file(place) + "/" + name + ".bbhTheme";
  }

  // Writes the folder, then its files, then the Info.plist unless the row opts out. The plist's
  // title is the theme's name.
  void make(const ThemeFolder& theme) const {
    std::string folder = folderOf(theme.place, theme.name);
    std::filesystem::create_directories(folder);
    for (const char* file : theme.files) {
      // An ofstream creates no folders, so a nested name needs its parent made first.
      std::filesystem::create_directories(std::filesystem::path(folder + "/" + file).parent_path());
      // The content is only a marker, not a real image. The temporary stream closes at the end of
      // the statement, so the file is complete before a theme is opened.
      std::ofstream(folder + "/" + file) << theme.name;
    }
    if (!theme.infoPlist) return;
    auto info = NSMutableDictionary::dictionaryWithEntries({{"kBBHDownloadableItemTitleKey", theme.name}});
    // Without a parent the key is left out altogether, not written with an empty value.
    if (theme.parent) info->setObjectForKey(NSString::stringWithUTF8String(*theme.parent), "parentTheme");
    PropertyListFile::writeToFileAtomically(info, folder + "/Info.plist", true);
  }

  // The path under the home, or "none".
  std::string relative(const Ref<NSString>& path) const {
    if (!path) return "none";
    // Both paths are resolved before they are compared, so a home reached through a symlink or a
    // doubled slash still gives the plain text used in the tables.
    return std::filesystem::relative(path->utf8(), home_.path()).string();
  }

  TemporaryHome home_;
};

// Collects the ids from the opened theme up to its last parent. The loop has no limit of its own:
// for A and B naming each other it ends only because BBHTheme is expected to cut the cycle after
// B.
std::vector<std::string> chainOf(const Ref<BBHTheme>& theme) {
  std::vector<std::string> names;
  for (const BBHTheme* link = theme.get(); link; link = link->parentTheme().get())
    names.push_back(link->uniqueID()->utf8());
  return names;
}

// ---- parent chains and resource lookups

struct ChainCase {
  // Becomes the test's name, so it must be unique and keep to letters, digits and underscores.
  const char* label;
  std::vector<ThemeFolder> themes;  // the first is the one opened
  // Ids in lookup order, starting with the opened theme itself.
  std::vector<std::string> chain;
  const char* resource;
  const char* found;  // relative to the home, or "none"
};

// In ResourceInGrandparent only the third link, BBHPlatter, holds numbers.png, so the lookup must
// pass Child and Parent first. The two Shared rows put the same parent in the bundle and in
// Documents and expect the bundle's. Parent names with a slash or dots end the chain at Child, and
// resource names with them find nothing. In FolderIsNoResource, Child's own "sounds" is a folder,
// so the parent's plain file of that name is the answer.
const std::vector<ChainCase> kChainCases = {
    {"ParentOnlyInDocuments",
     {{kLoose, "Child", "Downloaded", {"theme.cfg"}}, {kDocumentsThemes, "Downloaded", {}, {"background.jpg"}}},
     {"Child", "Downloaded"},
     "background.jpg",
     "Documents/Themes/Downloaded.bbhTheme/background.jpg"},
    {"OwnFileBeforeParents",
     {{kLoose, "Child", "BBHPlatter", {"background.jpg"}}, {kBundleThemes, "BBHPlatter", {}, {"background.jpg"}}},
     {"Child", "BBHPlatter"},
     "background.jpg",
     "loose/Child.bbhTheme/background.jpg"},
    {"ResourceInGrandparent",
     {{kLoose, "Child", "Parent", {"theme.cfg"}},
      {kDocumentsThemes, "Parent", "BBHPlatter", {"theme.cfg"}},
      {kBundleThemes, "BBHPlatter", {}, {"numbers.png"}}},
     {"Child", "Parent", "BBHPlatter"},
     "numbers.png",
     "bundle/Themes/BBHPlatter.bbhTheme/numbers.png"},
    {"ResourceNowhere",
     {{kLoose, "Child", "Parent", {"theme.cfg"}}, {kDocumentsThemes, "Parent", {}, {"background.jpg"}}},
     {"Child", "Parent"},
     "missing.png",
     "none"},
    {"BundleTopLevelBeforeDocuments",
     {{kLoose, "Child", "Shared", {}},
      {kBundleTop, "Shared", {}, {"a.png"}},
      {kDocumentsThemes, "Shared", {}, {"a.png"}}},
     {"Child", "Shared"},
     "a.png",
     "bundle/Shared.bbhTheme/a.png"},
    {"BundleThemesBeforeDocuments",
     {{kLoose, "Child", "Shared", {}},
      {kBundleThemes, "Shared", {}, {"a.png"}},
      {kDocumentsThemes, "Shared", {}, {"a.png"}}},
     {"Child", "Shared"},
     "a.png",
     "bundle/Themes/Shared.bbhTheme/a.png"},
    {"MissingParentEndsChain", {{kLoose, "Child", "Nowhere", {"a.png"}}}, {"Child"}, "b.png", "none"},
    {"CycleEndsChain",
     {{kDocumentsThemes, "A", "B", {"a.png"}}, {kDocumentsThemes, "B", "A", {"b.png"}}},
     {"A", "B"},
     "c.png",
     "none"},
    {"OwnParent", {{kDocumentsThemes, "A", "A", {"a.png"}}}, {"A"}, "a.png", "Documents/Themes/A.bbhTheme/a.png"},
    {"ParentNameClimbingOut",
     {{kDocumentsThemes, "Child", "../../loose/Evil", {}}, {kLoose, "Evil", {}, {"a.png"}}},
     {"Child"},
     "a.png",
     "none"},
    {"ParentNameWithSeparator",
     {{kLoose, "Child", "Sub/Evil", {}}, {"Documents/Themes/Sub", "Evil", {}, {"a.png"}}},
     {"Child"},
     "a.png",
     "none"},
    {"ParentNameDots",
     {{kDocumentsThemes, "Child", "..", {}}},
     {"Child"},
     "Info.plist",
     "Documents/Themes/Child.bbhTheme/Info.plist"},
    {"ResourceNameClimbingOut",
     {{kLoose, "Child", "Parent", {}}, {kDocumentsThemes, "Parent", {}, {}}},
     {"Child", "Parent"},
     "../Parent.bbhTheme/Info.plist",
     "none"},
    {"ResourceNameWithSeparator", {{kLoose, "Child", {}, {"a.png"}}}, {"Child"}, "./a.png", "none"},
    {"ResourceNameDotDot", {{kLoose, "Child", {}, {"a.png"}}}, {"Child"}, "..", "none"},
    {"FolderIsNoResource",
     {{kLoose, "Child", "Parent", {"sounds/kick.caf"}}, {kBundleThemes, "Parent", {}, {"sounds"}}},
     {"Child", "Parent"},
     "sounds",
     "bundle/Themes/Parent.bbhTheme/sounds"},
    {"WithoutInfoPlist", {{kLoose, "Bare", {}, {"a.png"}, false}}, {"Bare"}, "a.png", "loose/Bare.bbhTheme/a.png"},
};

// GoogleTest finds this through the argument's namespace, so it must stay beside ChainCase.
// Without it a failing row would be printed as a dump of bytes.
void PrintTo(const ChainCase& test, std::ostream* out) { *out << test.label; }

// ThemeFolders derives from plain testing::Test so that TEST_F can use it too; the parameter
// interface adds GetParam() for the table.
class ParentChain : public ThemeFolders, public testing::WithParamInterface<ChainCase> {};

// Writes every folder of the row, opens the first, then checks the chain and the lookup
// separately, so a failure shows which of the two went wrong.
TEST_P(ParentChain, FollowsParentsAndFindsResources) {
  const ChainCase& test = GetParam();
  for (const ThemeFolder& folder : test.themes) make(folder);

  Ref<BBHTheme> theme = BBHTheme::createWithContentsOfDirectory(folderOf(test.themes[0].place, test.themes[0].name));
  // A fatal check, because the lines below dereference the theme.
  ASSERT_TRUE(theme);
  EXPECT_EQ(chainOf(theme), test.chain);
  EXPECT_EQ(relative(theme->pathForResource(test.resource)), test.found);
}

// The last argument names each test after its label instead of its index, so adding a row does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Themes, ParentChain, testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Without an Info.plist both the id and the title fall back to the folder's name, "Bare" for
// Bare.bbhTheme.
TEST_F(ThemeFolders, FolderWithoutInfoPlistWarnsOnceAndIsNamedAfterItsFolder) {
  make({kLoose, "Bare", {}, {"theme.cfg"}, false});
  // Must exist before the theme is opened, since the warning is logged while opening.
  NSLogCapture log;
  Ref<BBHTheme> theme = BBHTheme::createWithContentsOfDirectory(folderOf(kLoose, "Bare"));
  ASSERT_TRUE(theme);
  std::string warning = "warning: " + folderOf(kLoose, "Bare") +
                        " does not contain an Info.plist. trying to support it anyway but it should be fixed";
  // Comparing the whole list checks the text and also that nothing else was logged, which is the
  // "once" of the test's name.
  EXPECT_EQ(log.lines(), std::vector<std::string>{warning});
  EXPECT_EQ(theme->uniqueID()->utf8(), "Bare");
  EXPECT_EQ(theme->title()->utf8(), "Bare");
  EXPECT_EQ(theme->themePath()->utf8(), folderOf(kLoose, "Bare"));
  EXPECT_FALSE(theme->parentTheme());
}

TEST_F(ThemeFolders, TitleComesFromInfoPlist) {
  make({kLoose, "Retro", {}, {}});
  // The path ends in a slash here, and the id must still come out as "Retro" and not as an empty
  // last component.
  Ref<BBHTheme> theme = BBHTheme::createWithContentsOfDirectory(folderOf(kLoose, "Retro") + "/");
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->uniqueID()->utf8(), "Retro");
  EXPECT_EQ(theme->title()->utf8(), "Retro");
}

// The extension is not enough: an absent path and a plain file called plain.bbhTheme both give no
// theme.
TEST_F(ThemeFolders, NoThemeWithoutAFolder) {
  std::ofstream(home_.file("plain.bbhTheme")) << "not a folder";
  EXPECT_FALSE(BBHTheme::createWithContentsOfDirectory(home_.file("nothing.bbhTheme")));
  EXPECT_FALSE(BBHTheme::createWithContentsOfDirectory(home_.file("plain.bbhTheme")));
}

// defaultTheme() takes no path, so this also shows that it follows the bundle path set in SetUp().
TEST_F(ThemeFolders, DefaultThemeIsTheBundledPlatter) {
  make({kBundleThemes, "BBHPlatter", {}, {"theme.cfg"}});
  Ref<BBHTheme> theme = BBHTheme::defaultTheme();
  ASSERT_TRUE(theme);
  EXPECT_EQ(relative(theme->themePath()), "bundle/Themes/BBHPlatter.bbhTheme");
  EXPECT_EQ(relative(theme->pathForResource("theme.cfg")), "bundle/Themes/BBHPlatter.bbhTheme/theme.cfg");
}

// ---- the loading background

Ref<NSDictionary> settingsOf(std::initializer_list<std::pair<Literal, Literal>> entries) {
  return NSDictionary::dictionaryWithEntries(entries);
}

// One kind of game and the files two themes offer for it. Both may hold the same file name, so the
// prefix of the expected result tells which one won.
struct BackgroundCase {
  const char* label;
  // May be null, as in the NoSettings row, which expects the same file as a one-player game at
  // level 0.
  Ref<NSDictionary> settings;
  std::vector<const char*> themeFiles;    // T, the game's theme
  std::vector<const char*> defaultFiles;  // D, the bundled default theme
  const char* chosen;                     // "T/…", "D/…" or "none"
};

const char* const kAllBackgrounds[] = {"background.jpg", "background-live.jpg", "background-2p.jpg",
                                       "background-kids.jpg"};
// Rows that give both themes this full list test the preference alone; shorter lists test the
// fallback.
const std::vector<const char*> kAll(std::begin(kAllBackgrounds), std::end(kAllBackgrounds));

// The settings overlap on purpose so that the rows pin down a ranking: live first, then a
// challenge with a non-empty id, then two players, then level 0 or no level, then the plain
// background. LiveWithoutDefaultLive shows a fallback: the default theme lacks
// background-live.jpg, and the answer is the game theme's background.jpg although that theme has a
// live file of its own.
std::vector<BackgroundCase> backgroundCases() {
  // Also has two players and level 0, so a live result proves that liveEnabled outranks both.
  auto live = settingsOf({{"liveEnabled", true}, {"level", 0}, {"numberOfPlayers", 2}});
  auto challenge = settingsOf({{"challengeId", "c42"}, {"numberOfPlayers", 2}, {"level", 0}});
  // An empty id must not count as a challenge; the two players then decide.
  auto emptyChallenge = settingsOf({{"challengeId", ""}, {"numberOfPlayers", 2}, {"level", 2}});
  auto twoPlayers = settingsOf({{"numberOfPlayers", 2}, {"level", 0}});
  auto kids = settingsOf({{"numberOfPlayers", 1}, {"level", 0}});
  // Carries liveEnabled as false, so the key's mere presence must not make the game live.
  auto normal = settingsOf({{"numberOfPlayers", 1}, {"level", 3}, {"liveEnabled", false}});
  auto noLevel = settingsOf({{"numberOfPlayers", 1}});
  // In NoneAnywhere each theme has one background, but of a kind that a normal game does not use,
  // so the result is "none" and not a random file.
  return {
      {"LiveAlwaysDefaultLive", live, kAll, kAll, "D/background-live.jpg"},
      {"LiveWithoutDefaultLive", live, kAll, {"background.jpg"}, "T/background.jpg"},
      {"ChallengeThemeBackground", challenge, kAll, kAll, "T/background.jpg"},
      {"ChallengeDefaultBackground", challenge, {"background-kids.jpg"}, kAll, "D/background.jpg"},
      {"EmptyChallengeIdIsTwoPlayers", emptyChallenge, kAll, kAll, "D/background-2p.jpg"},
      {"TwoPlayersDefaultTwoPlayer", twoPlayers, kAll, kAll, "D/background-2p.jpg"},
      {"TwoPlayersWithoutDefaultTwoPlayer", twoPlayers, {}, {"background.jpg"}, "D/background.jpg"},
      {"KidsThemeKids", kids, kAll, kAll, "T/background-kids.jpg"},
      {"KidsDefaultKids", kids, {"background.jpg"}, kAll, "D/background-kids.jpg"},
      {"KidsNeitherKids", kids, {"background.jpg"}, {"background.jpg"}, "T/background.jpg"},
      {"AbsentLevelIsKids", noLevel, kAll, kAll, "T/background-kids.jpg"},
      {"NormalTheme", normal, kAll, kAll, "T/background.jpg"},
      {"NormalDefault", normal, {"background-kids.jpg"}, kAll, "D/background.jpg"},
      {"NoneAnywhere", normal, {"background-live.jpg"}, {"background-2p.jpg"}, "none"},
      {"NoSettings", nullptr, kAll, kAll, "T/background-kids.jpg"},
  };
}

void PrintTo(const BackgroundCase& test, std::ostream* out) { *out << test.label; }

// Pairs the folder fixture with the background rows in the same way as ParentChain.
class LoadingBackground : public ThemeFolders, public testing::WithParamInterface<BackgroundCase> {};

// Writes both themes with the row's files and compares the chosen path after expanding the short
// form.
TEST_P(LoadingBackground, ChoosesByKindOfGame) {
  const BackgroundCase& test = GetParam();
  make({kBundleThemes, "BBHPlatter", {}, test.defaultFiles});
  // Retro names no parent, so a "D/" result comes from the fallback to the default theme and not
  // from the parent chain.
  make({kDocumentsThemes, "Retro", {}, test.themeFiles});
  Ref<BBHTheme> theme = BBHTheme::createWithContentsOfDirectory(folderOf(kDocumentsThemes, "Retro"));
  ASSERT_TRUE(theme);

  std::string chosen = relative(theme->defaultBackgroundPathWithSettings(test.settings));
  std::string expected = test.chosen;
  // "T/background.jpg" becomes "Documents/Themes/Retro.bbhTheme/background.jpg". That begins with
  // "Do", not "D/", so the next line leaves it alone, and "none" passes through both.
  if (expected.starts_with("T/")) expected = "Documents/Themes/Retro.bbhTheme/" + expected.substr(2);
  if (expected.starts_with("D/")) expected = "bundle/Themes/BBHPlatter.bbhTheme/" + expected.substr(2);
  EXPECT_EQ(chosen, expected);
}

INSTANTIATE_TEST_SUITE_P(Themes, LoadingBackground, testing::ValuesIn(backgroundCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// The two images differ in size, so the size alone tells which file was decoded.
TEST_F(ThemeFolders, LoadingBackgroundIsReadFromTheChosenFile) {
  // No files are listed because make() would fill them with the theme's name, which is no JPEG;
  // the images are written separately below.
  make({kBundleThemes, "BBHPlatter", {}, {}});
  make({kDocumentsThemes, "Retro", {}, {}});
  writeTestJPEG(folderOf(kBundleThemes, "BBHPlatter") + "/background-live.jpg", 6, 4);
  writeTestJPEG(folderOf(kDocumentsThemes, "Retro") + "/background.jpg", 3, 5);
  Ref<BBHTheme> theme = BBHTheme::createWithContentsOfDirectory(folderOf(kDocumentsThemes, "Retro"));
  ASSERT_TRUE(theme);

  Ref<UIImage> live = theme->defaultBackgroundWithSettings(settingsOf({{"liveEnabled", true}}));
  Ref<UIImage> normal = theme->defaultBackgroundWithSettings(settingsOf({{"numberOfPlayers", 1}, {"level", 2}}));
  ASSERT_TRUE(live && normal);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(live->size(), (CGSize{6, 4}));
  EXPECT_EQ(normal->size(), (CGSize{3, 5}));
}

}  // namespace
