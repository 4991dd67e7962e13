/*
 * Drives the shared cookie store through real transfers against a loopback server that sets
 * cookies on two paths and echoes the Cookie header it receives. Each fetch builds a new transfer,
 * so a cookie seen by a later fetch has come through the store.
 */
#include "platform/net/CookieStore.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

std::string fetch(const std::string& url) {
  auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
  request->setTransportSecurity(URLTransportSecurity::kLoopbackOnly);
  Ref<NSHTTPURLResponse> response;
  Ref<NSError> error;
  Ref<NSData> data = NSURLConnection::sendSynchronousRequestReturningResponseError(request, &response, &error);
  EXPECT_FALSE(error);
  return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "";
}

}  // namespace

TEST(CookieStore, EveryTransferSharesOneStoreUntilCookiesAreClearedForTheURL) {
  LoopbackHTTPServer server;
  server.http().Get("/set", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "session=abc; Path=/");
    response.set_content("set", "text/plain");
  });
  server.http().Get("/setOther", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "other=1; Path=/elsewhere");
    response.set_content("set", "text/plain");
  });
  server.http().Get(R"(/echo.*)", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.get_header_value("Cookie"), "text/plain");
  });
  server.start();
  // The checks below use differences from `before`, so cookies the store holds for other hosts do
  // not disturb them.
  CookieStore::clearCookiesFor(server.url("/"));
  const size_t before = CookieStore::count();
  fetch(server.url("/set"));
  fetch(server.url("/setOther"));
  // Both cookies are stored, but /echo lies outside Path=/elsewhere, so only `session` goes back
  // to it.
  EXPECT_EQ(CookieStore::count(), before + 2);
  EXPECT_EQ(fetch(server.url("/echo")), "session=abc");

  CookieStore::clearCookiesFor(server.url("/echo"));  // the "/" cookie; "/elsewhere" stays
  EXPECT_EQ(fetch(server.url("/echo")), "");
  EXPECT_EQ(CookieStore::count(), before + 1);
  // /elsewhere is a prefix of this path, so the cookie that clearing /echo left behind goes now.
  CookieStore::clearCookiesFor(server.url("/elsewhere/page"));
  EXPECT_EQ(CookieStore::count(), before);
  // Text that is no URL must be tolerated: the call only has to return.
  CookieStore::clearCookiesFor("not a url");
}
