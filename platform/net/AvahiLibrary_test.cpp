/*
 * Checks in a child process that making and dropping a discovery leaves the Avahi client unmapped,
 * and that the first request maps it and a second returns the same table.
 */
#include "platform/net/AvahiLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/net/AvahiServiceDiscovery.h"
#include "testing/MappedLibrary.h"

namespace {

TEST(AvahiLibraryTest, LoadsOnTheFirstRequestAndNotWithTheDiscovery) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which has loaded nothing yet
  // The exit code carries the child's verdict to the parent; _Exit ends it without running exit
  // handlers.
  EXPECT_EXIT(
      {
        bool untouched = false;
        {
          AvahiServiceDiscovery discovery;  // made and ended without a search
          discovery.stopSearch(nullptr);
          untouched = !isLibraryMapped("libavahi-client");
        }
        const AvahiLibrary* avahi = AvahiLibrary::shared();
        const bool loaded = avahi && isLibraryMapped("libavahi-client") && AvahiLibrary::shared() == avahi;
        std::_Exit(untouched && loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
