/*
 * Checks the metadata parser on in-memory text, once with a file that uses all the keys and once
 * with a table of single mistakes. The error texts are compared whole, so rewording a message in
 * the parser means changing it here too.
 */
#include "tools/songpack/SongMetadata.h"

#include <gtest/gtest.h>

namespace {

// The text mixes spacing on purpose: no blanks around "=", leading and trailing blanks, and an
// inner blank in "Electronic Pop" that must stay. The link with "#song" shows that "#" starts a
// comment only at the beginning of a line.
TEST(SongMetadataTest, ReadsEveryKey) {
  std::string error;
  std::optional<SongMetadata> metadata = SongMetadata::parse(
      "# a song\n"
      "title = Paper Lanterns\n"
      "artist=Band\n  genre =  Electronic Pop \nversion = 7\nlocked = yes\nthemeName = Retro\n"
      "iTunesLink = https://example.invalid/a#song\nbandLink = https://example.invalid/b\n"
      "bossLevels = 3 4\nlockedLevels = 4\nlevelTheme.2 = Night\n",
      &error);
  ASSERT_TRUE(metadata) << error;
  EXPECT_EQ(metadata->title, "Paper Lanterns");
  EXPECT_EQ(metadata->artist, "Band");
  EXPECT_EQ(metadata->genre, "Electronic Pop");
  EXPECT_EQ(metadata->version, 7);
  EXPECT_EQ(metadata->locked, true);
  EXPECT_EQ(metadata->themeName, "Retro");
  EXPECT_EQ(metadata->iTunesLink, "https://example.invalid/a#song");
  EXPECT_EQ(metadata->bandLink, "https://example.invalid/b");
  EXPECT_EQ(metadata->bossLevels, (std::vector<int>{3, 4}));
  EXPECT_EQ(metadata->lockedLevels, (std::vector<int>{4}));
  EXPECT_EQ(metadata->levelThemes, (std::map<int, std::string>{{2, "Night"}}));
}

TEST(SongMetadataTest, MistakesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"genre Rock\n", "line 1: expected key = value"},
      {"\ngenre =\n", "line 2: genre has no value"},
      {"gnere = Rock\n", "line 1: unknown key \"gnere\""},
      {"version = two\n", "line 1: version takes an integer"},
      {"locked = true\n", "line 1: locked takes yes or no"},
      {"bossLevels = 2 5\n", "line 1: bossLevels takes a list of levels 0 to 4"},
      {"levelTheme.x = Retro\n", "line 1: levelTheme.x: levelTheme.N takes a level 0 to 4"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(SongMetadata::parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
