/*
 * Extracts small archives, written on the spot by writeZipArchive, and compares what BBHZipArchive
 * reports with what lies on disk. The tests cover a missing file, a good archive and one whose
 * entry name leads out of the folder.
 */
#include "songs/Zip/BBHZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLogCapture.h"
#include "songs/testing/ZipArchiveWriter.h"
#include "songs/testing/ZipSandbox.h"

TEST(BBHZipArchive, NilWhenNoFileIsThere) {
  ZipSandbox sandbox;
  EXPECT_EQ(BBHZipArchive::zipArchiveWithContentsOfFile(sandbox.root() + "/none.zip"), nullptr);
}

TEST(BBHZipArchive, ExtractsIntoAFolderWithOrWithoutTrailingSlash) {
  ZipSandbox sandbox;
  const std::string zipPath = sandbox.root() + "/song.zip";
  ASSERT_TRUE(writeZipArchive(zipPath, {fileEntry("info.plist", "<plist/>")}));
  auto archive = BBHZipArchive::zipArchiveWithContentsOfFile(zipPath);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->zipFilepath()->utf8(), zipPath);
  EXPECT_EQ(archive->limits().maxEntries, kSongPackageZipLimits.maxEntries);
  // Neither folder exists yet, nor does their parent "/dest", so extraction has to make the whole
  // path. One object serves both rounds.
  for (const std::string folder : {"/dest/plain", "/dest/slashed/"}) {
    Ref<NSError> error;
    EXPECT_TRUE(archive->decompressToDirectoryError(sandbox.root() + folder, &error));
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(sandbox.root() + folder + "/info.plist")) << folder;
  }
}

TEST(BBHZipArchive, FailureIsCodeOneOfItsDomainWithoutDetails) {
  ZipSandbox sandbox;
  const std::string zipPath = sandbox.root() + "/evil.zip";
  ASSERT_TRUE(writeZipArchive(zipPath, {fileEntry("../escape", "x")}));
  // One entry of one byte stays below both limits of 10, so the failure can come from the name
  // alone.
  auto archive = BBHZipArchive::zipArchiveWithContentsOfFile(zipPath, {.maxEntries = 10, .maxBytes = 10});
  ASSERT_NE(archive, nullptr);
  NSLogCapture log;
  Ref<NSError> error;
  EXPECT_FALSE(archive->decompressToDirectoryError(sandbox.destination(), &error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain()->utf8(), "BBHZipArchiveErrorDomain");
  EXPECT_EQ(error->code(), 1);
  EXPECT_EQ(error->userInfo()->count(), 0u);
  // The error pointer is optional; without it the failure shows in the result only.
  EXPECT_FALSE(archive->decompressToDirectoryError(sandbox.destination()));  // no error asked for
  EXPECT_FALSE(std::filesystem::exists(sandbox.root() + "/escape"));
}
