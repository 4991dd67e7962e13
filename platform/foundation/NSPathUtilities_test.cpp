/*
 * Compares the folder functions with paths under a temporary home, then checks where the folders
 * go when only the XDG variables are set. Both tests depend on process-wide state, so the order of
 * setup and calls matters.
 */
#include "platform/foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TemporaryHome.h"

namespace {

// Unwraps a list expected to hold one path. `EXPECT_EQ` does not stop the test, so a wrong count
// is reported and the function still goes on to the first element.
std::string only(const Ref<NSArray>& paths) {
  EXPECT_EQ(paths->count(), 1u);
  return castRef<NSString>(paths->firstObject())->utf8();
}

TEST(NSPathUtilitiesTest, FoldersLieInsideTheApplicationHomeAndExist) {
  // Must exist before any path is asked for, since the expected values are taken from it.
  TemporaryHome home;
  EXPECT_EQ(only(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true)),
            home.file("Documents"));
  EXPECT_EQ(only(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true)),
            home.file("Library/Caches"));
  EXPECT_EQ(only(NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true)), home.file("Library"));
  EXPECT_EQ(NSTemporaryDirectory()->utf8(), home.file("tmp/"));
  EXPECT_EQ(NSHomeDirectory()->utf8(), home.path());
  for (const char* folder : {"Documents", "Library/Caches", "tmp"}) {
    EXPECT_TRUE(std::filesystem::is_directory(home.file(folder))) << folder;
  }
  // With no domain bit set the answer is an empty array, not nil.
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSSearchPathDomainMask(0), true)->count(), 0u);
}

TEST(NSPathUtilitiesTest, WithoutAHomeTheXDGFoldersServe) {
  // Serves here only as a scratch folder: the home variable is unset next, and the two XDG
  // variables point into it instead.
  TemporaryHome scratch;
  ::unsetenv("BOPBOP_HOME");
  ::setenv("XDG_DATA_HOME", scratch.file("data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", scratch.file("cache").c_str(), 1);
  EXPECT_EQ(ApplicationHome::documentsPath(), scratch.file("data/bopbop/Documents"));
  EXPECT_EQ(ApplicationHome::preferencesPath(), scratch.file("data/bopbop/Preferences"));
  // Caches lie directly in the "bopbop" folder, without a "Caches" level, while documents and
  // preferences get subfolders of their own.
  EXPECT_EQ(ApplicationHome::cachesPath(), scratch.file("cache/bopbop"));
  EXPECT_EQ(NSTemporaryDirectory()->utf8(), scratch.file("cache/bopbop/tmp/"));
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
