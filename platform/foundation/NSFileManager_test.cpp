/*
 * Runs the file manager on real files in a temporary home and checks the outcome independently
 * with std::filesystem and stat. The fixture writes one file outside the tree, and makeTree then
 * builds a small tree with a link to it, so a removal that followed the link would damage that
 * file. Refusals are recognised by the errno value in the error's code. The last test needs a
 * second file system and skips itself where there is none.
 */
#include "platform/foundation/NSFileManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TemporaryHome.h"

namespace fs = std::filesystem;

namespace {

class NSFileManagerTest : public testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next call looks at it. The parent folder must already exist.
  void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // A file that cannot be opened reads as an empty string, so comparing with the expected text
  // also proves that the file is there.
  std::string read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // a/b/one.txt ("one"), a/two.txt ("two!"), a/link -> outside
  std::string makeTree(const std::string& name) {
    std::string root = home_.file(name);
    // Asking for b alone also makes the root, its missing parent.
    EXPECT_TRUE(files_->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(root + "/b", true, nullptr));
    write(root + "/b/one.txt", "one");
    write(root + "/two.txt", "two!");
    fs::create_symlink(outside_, root + "/link");
    return root;
  }

  void SetUp() override {
    outside_ = home_.file("outside.txt");
    write(outside_, "keep me");
  }

  TemporaryHome home_;
  Ref<NSFileManager> files_ = NSFileManager::defaultManager();
  std::string outside_;
};

TEST_F(NSFileManagerTest, FoldersAreMadeWithTheirParentsAndListedInOrder) {
  std::string root = makeTree("a");
  bool isDirectory = false;
  EXPECT_TRUE(files_->fileExistsAtPathIsDirectory(root + "/b", &isDirectory));
  EXPECT_TRUE(isDirectory);
  // isDirectory is still true from the call above, so this also proves that a plain file sets it
  // back to false.
  EXPECT_TRUE(files_->fileExistsAtPathIsDirectory(root + "/two.txt", &isDirectory));
  EXPECT_FALSE(isDirectory);
  EXPECT_FALSE(files_->fileExistsAtPath(root + "/none"));
  EXPECT_TRUE(files_->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(root + "/b", true, nullptr));
  Ref<NSError> error;
  EXPECT_FALSE(files_->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(root + "/b", false, nullptr, &error));
  EXPECT_EQ(error->code(), EEXIST);
  // A regular file cannot serve as a parent, even when missing parents may be made.
  EXPECT_FALSE(files_->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(root + "/two.txt/c", true,
                                                                                       nullptr));
  EXPECT_TRUE(files_->contentsOfDirectoryAtPathError(root)->isEqual(
      NSArray::arrayWithObjects({"b", "link", "two.txt"}).get()));
  EXPECT_FALSE(files_->contentsOfDirectoryAtPathError(root + "/none", &error));
  EXPECT_EQ(error->code(), ENOENT);
}

TEST_F(NSFileManagerTest, AttributesDescribeTheItemItselfNotWhereALinkPoints) {
  std::string root = makeTree("a");
  auto attributes = files_->attributesOfItemAtPathError(root + "/two.txt");
  ASSERT_TRUE(attributes);
  EXPECT_EQ(castRef<NSString>(attributes->objectForKey(NSFileType))->utf8(), NSFileTypeRegular);
  EXPECT_EQ(castRef<NSNumber>(attributes->objectForKey(NSFileSize))->unsignedLongLongValue(), 4u);
  // The expected date is built from stat's seconds and nanoseconds and compared exactly, so the
  // manager has to keep the fraction of a second and not just the whole seconds.
  struct stat info {};
  ::stat((root + "/two.txt").c_str(), &info);
  EXPECT_EQ(castRef<NSDate>(attributes->objectForKey(NSFileModificationDate))->timeIntervalSince1970(),
            double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9);
  auto link = files_->attributesOfItemAtPathError(root + "/link");
  EXPECT_EQ(castRef<NSString>(link->objectForKey(NSFileType))->utf8(), NSFileTypeSymbolicLink);
  EXPECT_EQ(castRef<NSString>(files_->attributesOfItemAtPathError(root)->objectForKey(NSFileType))->utf8(),
            NSFileTypeDirectory);
  fs::remove(outside_);
  EXPECT_FALSE(files_->fileExistsAtPath(root + "/link"));  // a dangling link leads nowhere
  EXPECT_TRUE(files_->attributesOfItemAtPathError(root + "/link"));
}

TEST_F(NSFileManagerTest, RemovalIsRecursiveAndNeverFollowsLinks) {
  std::string root = makeTree("a");
  EXPECT_TRUE(files_->removeItemAtPathError(root));
  // symlink_status looks at the path itself, so even a dangling link left there would count as
  // still existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
  EXPECT_EQ(read(outside_), "keep me");
  Ref<NSError> error;
  EXPECT_FALSE(files_->removeItemAtPathError(root, &error));
  EXPECT_EQ(error->code(), ENOENT);
}

TEST_F(NSFileManagerTest, CopiesAndMovesTakeWholeTreesAndNeverReplace) {
  std::string root = makeTree("a");
  ASSERT_TRUE(files_->copyItemAtPathToPathError(root, home_.file("copy")));
  EXPECT_EQ(read(home_.file("copy/b/one.txt")), "one");
  EXPECT_TRUE(fs::is_symlink(home_.file("copy/link")));
  EXPECT_TRUE(fs::exists(root + "/two.txt"));
  Ref<NSError> error;
  // Both refusals aim at the same occupied destination. It must still read "one" afterwards, and
  // the source must survive for the move of the whole tree below.
  EXPECT_FALSE(files_->copyItemAtPathToPathError(root + "/two.txt", home_.file("copy/b/one.txt"), &error));
  EXPECT_EQ(error->code(), EEXIST);
  EXPECT_FALSE(files_->moveItemAtPathToPathError(root + "/two.txt", home_.file("copy/b/one.txt"), &error));
  EXPECT_EQ(error->code(), EEXIST);
  EXPECT_EQ(read(home_.file("copy/b/one.txt")), "one");
  ASSERT_TRUE(files_->moveItemAtPathToPathError(root, home_.file("moved")));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(read(home_.file("moved/two.txt")), "two!");
  // The source went away with the move above, so the error is about the missing source, not the
  // free destination.
  EXPECT_FALSE(files_->moveItemAtPathToPathError(root, home_.file("again"), &error));
  EXPECT_EQ(error->code(), ENOENT);
}

// /dev/shm is a file system of its own on most machines; the move then copies and removes.
TEST_F(NSFileManagerTest, MovesAcrossFileSystemsCopyAndRemove) {
  struct stat here {}, there {};
  // Equal device numbers mean a single file system, where the move would not have to copy at all.
  if (::stat(home_.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system to move to";
  }
  std::string root = makeTree("a");
  // The process id keeps parallel runs apart. The destination lies outside home_, so the test
  // removes it itself.
  std::string destination = "/dev/shm/bopbop-move-" + std::to_string(::getpid());
  ASSERT_TRUE(files_->moveItemAtPathToPathError(root, destination));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(read(destination + "/b/one.txt"), "one");
  EXPECT_TRUE(fs::is_symlink(destination + "/link"));
  fs::remove_all(destination);
}

}  // namespace
