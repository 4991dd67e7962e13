/*
 * Checks in a fresh process that libcurl is loaded by the first transfer with an acceptable
 * address, and not by cookie queries or a transfer refused for its scheme.
 */
#include "platform/net/CurlLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/CookieStore.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/NSURLRequest.h"
#include "testing/MappedLibrary.h"

namespace {

// An empty receiver is enough, since constructing the transfer already decides refusal() and
// nothing is sent.
CurlTransfer transferTo(const char* address) {
  return CurlTransfer(NSMutableURLRequest::requestWithURL(NSURL::URLWithString(address)), {});
}

TEST(CurlLibraryTest, LoadsWithTheFirstTransferThatCanBeSentAndNotBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which has loaded nothing yet
  // The order inside matters: the untouched checks must come before the accepted address, which
  // loads the library into the process. The exit code carries the result back.
  EXPECT_EXIT(
      {
        // Asking the cookie store and refusing a request on its address alone need no libcurl.
        CookieStore::clearCookiesFor("http://127.0.0.1/");
        const bool untouched = CookieStore::count() == 0 && transferTo("ftp://127.0.0.1/").refusal() &&
                               !isLibraryMapped("libcurl") && !CurlLibrary::ifLoaded();
        const bool accepted = !transferTo("http://127.0.0.1:9/").refusal();
        const CurlLibrary* curl = CurlLibrary::ifLoaded();
        const bool loaded = accepted && curl && isLibraryMapped("libcurl") && CurlLibrary::shared() == curl;
        std::_Exit(untouched && loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
