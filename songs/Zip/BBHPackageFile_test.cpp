/*
 * Packs folders into keyed archives and expands them again on the real file system, each test
 * below the root of its own ZipSandbox. Trees come from writeText and std::filesystem; where
 * packing would not give the wanted content, packageOf archives a hand-built dictionary instead.
 * Since expandToPath returns nothing, results are read back from disk as sets of relative paths. A
 * refusal therefore shows as absent files and, in the last test, as a logged line too.
 */
#include "songs/Zip/BBHPackageFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "songs/testing/ZipArchiveWriter.h"
#include "songs/testing/ZipSandbox.h"

namespace {

// The stream is a temporary, so the file is flushed and closed before the call returns. The parent
// folder must exist already.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A package file whose archive holds the object as it is.
Ref<BBHPackageFile> packageOf(const id& root) {
  // The root goes in without a look at its keys or classes, so a test can use names that no folder
  // listing would give.
  return makeRef<BBHPackageFile>(NSKeyedArchiver::archivedDataWithRootObject(root));
}

}  // namespace

TEST(BBHPackageFile, NilForAPathThatIsNoFolder) {
  ZipSandbox sandbox;
  writeText(sandbox.root() + "/file", "x");
  EXPECT_EQ(BBHPackageFile::packageFileWithContentsOfPath(sandbox.root() + "/none"), nullptr);
  EXPECT_EQ(BBHPackageFile::packageFileWithContentsOfPath(sandbox.root() + "/file"), nullptr);
}

TEST(BBHPackageFile, PacksFilesAndFoldersButNoLinksAndExpandsThemThroughAnArchive) {
  ZipSandbox sandbox;
  const std::string song = sandbox.root() + "/song.track";
  std::filesystem::create_directories(song + "/default.bbhTheme/images");
  writeText(song + "/info.plist", "<plist/>");
  // Bytes that are not text, and further down an empty file, which must still come out as an
  // entry.
  writeText(song + "/audio.m4a", std::string(1000, '\x01'));
  writeText(song + "/default.bbhTheme/theme.cfg", "setupGame()");
  writeText(song + "/default.bbhTheme/images/empty.png", "");
  // One link to a file and one to a folder. The second leads to the parent of the song, so
  // following it would bring the walk back into the tree being packed.
  std::filesystem::create_symlink("/etc/passwd", song + "/secrets");
  std::filesystem::create_directory_symlink(sandbox.root(), song + "/up");

  auto packed = BBHPackageFile::packageFileWithContentsOfPath(song);
  ASSERT_NE(packed, nullptr);
  // Archiving the package object itself takes encodeWithCoder and initWithCoder into the path; the
  // copy is expanded, not the original.
  auto travelled = castRef<BBHPackageFile>(NSKeyedUnarchiver::unarchiveObjectWithData(
      NSKeyedArchiver::archivedDataWithRootObject(packed)));
  ASSERT_NE(travelled, nullptr);
  const std::string copy = sandbox.root() + "/copy.track";
  travelled->expandToPath(copy);

  // Iteration order is unspecified, so a set is compared; "secrets" and "up" must be missing from
  // it.
  std::set<std::string> made;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(copy)) {
    made.insert(entry.path().lexically_relative(copy).string());
  }
  EXPECT_EQ(made, (std::set<std::string>{"audio.m4a", "default.bbhTheme", "default.bbhTheme/images",
                                          "default.bbhTheme/images/empty.png", "default.bbhTheme/theme.cfg",
                                          "info.plist"}));
  EXPECT_EQ(readFileText(copy + "/audio.m4a"), std::string(1000, '\x01'));
  EXPECT_EQ(readFileText(copy + "/default.bbhTheme/theme.cfg"), "setupGame()");
}

TEST(BBHPackageFile, ExpandingIntoAnExistingFolderDoesNothing) {
  ZipSandbox sandbox;
  std::filesystem::create_directories(sandbox.root() + "/in");
  writeText(sandbox.root() + "/in/a.txt", "a");
  // The package holds a.txt, so merging into the existing folder would leave a trace there.
  auto package = BBHPackageFile::packageFileWithContentsOfPath(sandbox.root() + "/in");
  std::filesystem::create_directories(sandbox.root() + "/out");
  package->expandToPath(sandbox.root() + "/out");
  EXPECT_TRUE(std::filesystem::is_empty(sandbox.root() + "/out"));
}

TEST(BBHPackageFile, NamesThatLeaveTheFolderAreSkipped) {
  ZipSandbox sandbox;
  auto bytes = NSData::dataWithBytes("x", 1);
  auto entries = NSMutableDictionary::dictionary();
  // Just "kept" is one plain component: "." and ".." name folders, "" names nothing, and the other
  // two hold a slash.
  for (const char* name : {"..", ".", "", "a/b", "../up", "kept"}) {
    entries->setObjectForKey(bytes, NSString::stringWithUTF8String(name));
  }
  packageOf(entries)->expandToPath(sandbox.destination());
  EXPECT_EQ(sandbox.made(), std::set<std::string>{"kept"});
  EXPECT_EQ(sandbox.escapes(), std::vector<std::string>{});
}

TEST(BBHPackageFile, AnArchiveOfOtherClassesIsRefused) {
  ZipSandbox sandbox;
  auto entries = NSMutableDictionary::dictionary();
  entries->setObjectForKey(NSData::dataWithBytes("x", 1), NSString::stringWithUTF8String("file"));
  // One value of another class costs the whole package: the valid "file" entry is not written
  // either.
  entries->setObjectForKey(NSDate::date(), NSString::stringWithUTF8String("date"));
  NSLogCapture log;
  packageOf(entries)->expandToPath(sandbox.destination());
  EXPECT_EQ(sandbox.made(), std::set<std::string>{});
  EXPECT_TRUE(log.contains("Package file not expanded into " + sandbox.destination()));
}
