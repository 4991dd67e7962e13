/*
 * Runs extractDownloadedArchive on archives written at the very path that is to become a folder,
 * inside the sandbox's destination. A table of cases covers when a lone folder is hoisted and when
 * it stays; two further tests cover the clean-up after a failure and the leftovers of an earlier
 * run. Each check reads the resulting tree from disk.
 */
#include "songs/Zip/DownloadedArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/foundation/NSLogCapture.h"
#include "songs/testing/ZipArchiveWriter.h"
#include "songs/testing/ZipSandbox.h"

namespace {

// One archive and the tree expected from it; `made` lists folders as well as files, relative to
// the path.
struct DownloadCase {
  std::string name;
  std::vector<ZipTestEntry> entries;
  bool result;
  std::set<std::string> made;  // below the downloaded file's path, which becomes a folder
};

}  // namespace

TEST(DownloadedArchive, ExtractsInPlaceAndHoistsALoneFolderNamedLikeIt) {
  // The first two cases hoist: "SONG.Track" matches "song.track" without regard to case, and a
  // folder known just from a file's path counts too. A second top entry, another name, or a
  // matching name on a file or link each keep the tree as extracted.
  const std::vector<DownloadCase> cases = {
      {"lone_folder_other_case",
       {folderEntry("SONG.Track/"), fileEntry("SONG.Track/info.plist", "i"), fileEntry("SONG.Track/audio.m4a", "a")},
       true, {"audio.m4a", "info.plist"}},
      {"lone_folder_without_its_entry", {fileEntry("song.track/info.plist", "i")}, true, {"info.plist"}},
      {"two_top_entries", {fileEntry("song.track/info.plist", "i"), fileEntry("readme", "r")}, true,
       {"readme", "song.track", "song.track/info.plist"}},
      {"lone_folder_named_otherwise", {fileEntry("other.track/info.plist", "i")}, true,
       {"other.track", "other.track/info.plist"}},
      {"lone_file_named_alike", {fileEntry("Song.track", "f")}, true, {"Song.track"}},
      {"lone_link_named_alike", {linkEntry("song.track", ".")}, true, {"song.track"}},
      {"plain_files", {fileEntry("info.plist", "i")}, true, {"info.plist"}},
  };
  for (const auto& download : cases) {
    SCOPED_TRACE(download.name);
    ZipSandbox sandbox;
    // The archive is written into the destination, so that folder has to exist first.
    std::filesystem::create_directories(sandbox.destination());
    const std::string path = sandbox.path("song.track");
    ASSERT_TRUE(writeZipArchive(path, download.entries));
    EXPECT_EQ(extractDownloadedArchive(path), download.result);
    std::set<std::string> made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      made.insert(entry.path().lexically_relative(path).string());
    }
    EXPECT_EQ(made, download.made);
    // Neither work folder may be left beside the result.
    EXPECT_EQ(sandbox.made().count("song.track.decompressed/"), 0u);
    EXPECT_EQ(sandbox.made().count("song.track.hoisted_folder/"), 0u);
  }
}

TEST(DownloadedArchive, AFailedExtractionLeavesNeitherTheArchiveNorAHalfFolder) {
  ZipSandbox sandbox;
  std::filesystem::create_directories(sandbox.destination());
  const std::string path = sandbox.path("song.track");
  // The good entry comes first and is on disk when the second fails, so an empty result shows that
  // partly extracted content is removed too.
  ASSERT_TRUE(writeZipArchive(path, {fileEntry("info.plist", "i"), fileEntry("../escape", "x")}));
  NSLogCapture log;
  EXPECT_FALSE(extractDownloadedArchive(path));
  EXPECT_EQ(sandbox.made(), std::set<std::string>{});
  EXPECT_EQ(sandbox.escapes(), std::vector<std::string>{});
}

TEST(DownloadedArchive, AStaleDecompressedFolderIsReplaced) {
  ZipSandbox sandbox;
  std::filesystem::create_directories(sandbox.path("song.track.decompressed"));
  const std::string path = sandbox.path("song.track");
  ASSERT_TRUE(writeZipArchive(path, {fileEntry("info.plist", "i")}));
  // A folder stands where the file info.plist has to go. Extracting over it would fail, since
  // files are created only under unused names; success shows the old folder was removed first.
  std::filesystem::create_directories(sandbox.path("song.track.decompressed/info.plist"));
  EXPECT_TRUE(extractDownloadedArchive(path));
  EXPECT_TRUE(std::filesystem::is_regular_file(path + "/info.plist"));
}
