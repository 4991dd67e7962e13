/*
 * Checks in a fresh child process that libcrypto becomes mapped with the first digest and not at
 * program start.
 */
#include "platform/foundation/CryptoLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/MD5.h"
#include "testing/MappedLibrary.h"

namespace {

TEST(CryptoLibraryTest, LoadsWithTheFirstDigestAndNotBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which has loaded nothing yet
  // The child folds its checks into exit code 0 or 1, since the parent sees only how the child
  // ended.
  EXPECT_EXIT(
      {
        const bool untouched = !isLibraryMapped("libcrypto") && !CryptoLibrary::ifLoaded();
        const bool digested = md5Hex("a") == "0cc175b9c0f1b6a831c399e269772661";
        const CryptoLibrary* crypto = CryptoLibrary::ifLoaded();
        const bool loaded = digested && crypto && isLibraryMapped("libcrypto") && CryptoLibrary::shared() == crypto;
        std::_Exit(untouched && loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
