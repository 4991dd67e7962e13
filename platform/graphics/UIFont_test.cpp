/*
 * Checks which font files the face names resolve to, which requests give nil, and how metrics,
 * equality and hashes behave. The expected file names tie the tests to the Liberation and DejaVu
 * fonts. The last test runs this same executable again under a different fontconfig setup, so it
 * depends on the names of the tests that it selects.
 */
#include "platform/graphics/UIFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "platform/graphics/FontLibrary.h"

namespace {

// Only the last path component is compared, so the fonts' directory does not matter. Without a
// slash, npos + 1 wraps to 0 and the whole path is kept.
std::string fileName(const UIFont& font) {
  std::string path = FontLibrary::shared().fontFile(font.pangoDescription());
  return path.substr(path.find_last_of('/') + 1);
}

TEST(UIFontTest, FaceNamesMapToThePinnedFreeFonts) {
  struct Case {
    const char* faceName;
    const char* file;
  } cases[] = {
      {"HelveticaNeue", "LiberationSans-Regular.ttf"},  {"HelveticaNeue-Bold", "LiberationSans-Bold.ttf"},
      {"Helvetica", "LiberationSans-Regular.ttf"},      {"Helvetica-Oblique", "LiberationSans-Italic.ttf"},
      {"Arial-BoldItalic", "LiberationSans-BoldItalic.ttf"}, {"DejaVu Sans-Bold", "DejaVuSans-Bold.ttf"},
  };
  // The face name must also come back unchanged, although its style was split off for the lookup.
  for (const Case& c : cases) {
    Ref<UIFont> font = UIFont::fontWithNameSize(c.faceName, 14);
    ASSERT_TRUE(font) << c.faceName;
    EXPECT_EQ(fileName(*font), c.file) << c.faceName;
    EXPECT_EQ(font->fontName(), c.faceName);
  }
  EXPECT_EQ(fileName(*UIFont::boldSystemFontOfSize(16)), "LiberationSans-Bold.ttf");
  EXPECT_EQ(fileName(*UIFont::systemFontOfSize(16)), "LiberationSans-Regular.ttf");
}

// The unserved and empty families fail the family check, the last two requests the size check.
TEST(UIFontTest, UnknownFacesAndSizesGiveNil) {
  EXPECT_FALSE(UIFont::fontWithNameSize("Marker Felt", 14));
  EXPECT_FALSE(UIFont::fontWithNameSize("", 14));
  EXPECT_FALSE(UIFont::fontWithNameSize("HelveticaNeue", 0));
  EXPECT_FALSE(UIFont::fontWithNameSize("HelveticaNeue", -3));
}

TEST(UIFontTest, MetricsScaleWithSizeAndFontsCompareByNameAndSize) {
  Ref<UIFont> small = UIFont::fontWithNameSize("HelveticaNeue", 10);
  Ref<UIFont> large = small->fontWithSize(20);
  EXPECT_GT(small->ascender(), 0);
  EXPECT_LT(small->descender(), 0);
  // The line height may exceed ascender minus descender where the font adds a line gap, but may
  // not fall below it.
  EXPECT_GE(small->lineHeight(), small->ascender() - small->descender());
  // The tolerance leaves room for metrics that were rounded separately at each size.
  EXPECT_NEAR(large->ascender(), 2 * small->ascender(), 0.05);
  EXPECT_NEAR(large->lineHeight(), 2 * small->lineHeight(), 0.05);
  EXPECT_EQ(large->pointSize(), 20);
  // The two fonts are separate objects, so this compares contents and not pointers.
  EXPECT_TRUE(large->isEqual(UIFont::fontWithNameSize("HelveticaNeue", 20).get()));
  EXPECT_FALSE(large->isEqual(small.get()));
  EXPECT_EQ(large->hash(), UIFont::fontWithNameSize("HelveticaNeue", 20)->hash());
}

TEST(UIFontTest, TheUsersFontConfigurationIsIgnored) {
  // A user configuration that would swap every font and turn hinting on: the pinned sizes and
  // files must not move. The checks run in a child process that starts with it.
  namespace fs = std::filesystem;
  // mkdtemp writes the final name over the X's in place, so it needs a mutable string.
  std::string pattern = (fs::temp_directory_path() / "fonts-test-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(pattern.data()));
  fs::path dir = pattern;
  std::ofstream(dir / "fonts.conf") << R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <match target="pattern"><edit name="family" mode="assign"><string>DejaVu Serif</string></edit></match>
  <match target="font"><edit name="hintstyle" mode="assign"><const>hintfull</const></edit></match>
</fontconfig>
)";
  // The path uses this process's id because /proc/self would mean the shell or its child. The
  // filter leaves out the present test, otherwise each child would start another one.
  std::string command = "FONTCONFIG_FILE='" + (dir / "fonts.conf").string() + "' XDG_CONFIG_HOME='" + dir.string() +
                        "' /proc/" + std::to_string(getpid()) +
                        "/exe --gtest_filter=UIStringDrawingTest.MeasuredSizesArePinned:UIFontTest.FaceNamesMapToThePinnedFreeFonts"
                        " > '" + (dir / "log").string() + "' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream log(dir / "log");
  // The log lies inside the directory, so it is read before remove_all.
  std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << output;
  // A filter that matches nothing can also exit with 0, so the count proves that both tests ran.
  EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
  fs::remove_all(dir);
}

}  // namespace
