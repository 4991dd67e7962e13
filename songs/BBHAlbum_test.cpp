/*
 * Checks album loading against real folders written under the fixture's Documents directory. Each
 * test builds its folder first, then loads it through the factory and compares fields, log text or
 * song objects. Between them they cover a complete property list, the two ways of having none, and
 * the song list that is scanned once.
 */
#include "songs/BBHAlbum.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/NSLogCapture.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

using BBHAlbumTest = SongPackageFixture;

// Returns the folder so that a caller can create and name it in one expression. The check is an
// EXPECT because a fatal ASSERT can't be used in a function that returns a value.
std::string writeAlbum(const std::string& folder, const Ref<NSDictionary>& info) {
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(PropertyListFile::writeToFileAtomically(info, folder + "/info.plist", true));
  return folder;
}

TEST_F(BBHAlbumTest, ReadsItsKeysWithThePlainGenreKey) {
  Ref<NSDate> downloaded = NSDate::dateWithTimeIntervalSinceReferenceDate(1000);
  Ref<NSDate> expires = NSDate::dateWithTimeIntervalSinceReferenceDate(2000);
  // The keys are spelled out instead of using the shared constants, so a changed constant value
  // makes this test fail. "kBBHGenre" is a decoy: reading it would give "not read" instead of
  // "Folk".
  std::string folder = writeAlbum(documents() + "/Nights.album",
                                  NSDictionary::dictionaryWithEntries({{"kBBHDownloadableItemTitleKey", "Nights"},
                                                                       {"kBBHDownloadableItemSubtitleKey", "The Owls"},
                                                                       {"genre", "Folk"},
                                                                       {"kBBHGenre", "not read"},
                                                                       {"kBBHDownloadableItemDownloadDateKey", downloaded},
                                                                       {"kBBHDownloadableItemExpirationDateKey", expires}}));
  Ref<BBHAlbum> album = BBHAlbum::createWithContentsOfDirectory(folder);
  ASSERT_TRUE(album);
  EXPECT_EQ(album->uniqueID()->utf8(), "Nights");
  EXPECT_EQ(album->albumPath()->utf8(), folder);
  EXPECT_EQ(album->title()->utf8(), "Nights");
  EXPECT_EQ(album->artist()->utf8(), "The Owls");
  EXPECT_EQ(album->genre()->utf8(), "Folk");
  EXPECT_TRUE(album->downloadDate()->isEqual(downloaded.get()));
  EXPECT_TRUE(album->expirationDate()->isEqual(expires.get()));
  EXPECT_EQ(album->artworkFilePath()->utf8(), folder + "/artwork.png");
}

TEST_F(BBHAlbumTest, AFolderWithoutInfoIsNoAlbum) {
  std::filesystem::create_directories(documents() + "/empty.album");
  NSLogCapture log;
  EXPECT_FALSE(BBHAlbum::createWithContentsOfDirectory(documents() + "/empty.album"));
  // The first folder exists but has no property list, the second doesn't exist at all; both must
  // end in null.
  EXPECT_FALSE(BBHAlbum::createWithContentsOfDirectory(documents() + "/missing.album"));
  EXPECT_TRUE(log.contains("no readable info.plist"));
}

TEST_F(BBHAlbumTest, ListsItsPackagesInFolderOrderOnceAndKeepsThem) {
  std::string folder = writeAlbum(documents() + "/Pair.album",
                                  NSDictionary::dictionaryWithEntries({{"kBBHDownloadableItemTitleKey", "Pair"}}));
  // "second" is written before "first" and the test expects the reverse, so creation order can't
  // pass for listing order. The "extras" folder lacks the "track" extension and must not be
  // counted.
  writePackage(folder, "second", infoWithLevels("Second", {1}));
  writePackage(folder, "first", infoWithLevels("First", {1}));
  std::filesystem::create_directories(folder + "/extras");
  Ref<BBHAlbum> album = BBHAlbum::createWithContentsOfDirectory(folder);
  ASSERT_TRUE(album);
  Ref<NSArray> tracks = album->tracks();
  ASSERT_EQ(tracks->count(), 2u);
  EXPECT_EQ(castRef<BBHTrack>(tracks->objectAtIndex(0))->uniqueID()->utf8(), "first");
  EXPECT_EQ(castRef<BBHTrack>(tracks->objectAtIndex(1))->uniqueID()->utf8(), "second");
  // A new scan would now find three packages. The count of 2 and the pointer comparisons below
  // show that the same objects come back, not equal copies.
  writePackage(folder, "third", infoWithLevels("Third", {1}));
  Ref<NSArray> again = album->tracks();
  ASSERT_EQ(again->count(), 2u) << "read once";
  EXPECT_EQ(again->objectAtIndex(0).get(), tracks->objectAtIndex(0).get());
  EXPECT_EQ(again->objectAtIndex(1).get(), tracks->objectAtIndex(1).get());
}

}  // namespace
