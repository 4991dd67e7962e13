/*
 * Checks in a child process that SDL is mapped only once shared() is called, and that the
 * accessors then return the same table.
 */
#include "platform/sdl/SDLLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/MappedLibrary.h"

namespace {

TEST(SDLLibraryTest, LoadsOnTheFirstRequestAndNotBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which has loaded nothing yet
  // The child reports through its exit code; _Exit ends it at once, without running exit handlers.
  EXPECT_EXIT(
      {
        const bool untouched = !isLibraryMapped("libSDL2") && !SDLLibrary::ifLoaded();
        const SDLLibrary* sdl = SDLLibrary::shared();
        const bool loaded = sdl && isLibraryMapped("libSDL2") && SDLLibrary::ifLoaded() == sdl &&
                            &SDLLibrary::loaded() == sdl && SDLLibrary::shared() == sdl;
        std::_Exit(untouched && loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
