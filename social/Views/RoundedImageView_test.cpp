/*
 * Checks the cover arithmetic, the edit strip and loading by URL. The loading tests fetch from a
 * loopback server and advance virtual time in small steps until the expected image is there. Each
 * served picture has a width of its own, so the width alone tells which image a view holds. The
 * last test forces an older download to finish after a newer image was set.
 */
#include "social/Views/RoundedImageView.h"

#include <gtest/gtest.h>

#include "net/Networking/Images/RemoteImageCache.h"
#include "net/testing/TestImageBytes.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/testing/UITestScope.h"
#include "social/Views/RoundedImageView+RemoteImageCache.h"
#include "social/Views/UIImage+KNExtras.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

TEST(RoundedImageView, CoversTheBoundsKeepingTheAspect) {
  struct Case {
    CGSize image;
    CGRect bounds;
    CGRect drawn;
  };
  // In the first case the ratios are 2 and 1: the width becomes 20 × 2 = 40, and (20 - 40) / 2
  // puts the left edge at -10.
  const Case cases[] = {
      {{40, 20}, {{0, 0}, {20, 20}}, {{-10, 0}, {40, 20}}},   // narrower bounds: heights match
      {{20, 40}, {{0, 0}, {20, 20}}, {{0, -10}, {20, 40}}},   // wider bounds: widths match
      {{30, 15}, {{0, 0}, {60, 30}}, {{0, 0}, {60, 30}}},     // same ratio
  };
  for (const Case& each : cases) EXPECT_EQ(aspectCoverRect(each.image, each.bounds), each.drawn);
}

TEST(RoundedImageView, AnEditableViewShowsItsEditStrip) {
  UITestScope scope;
  auto view = makeRef<RoundedImageView>(CGRect{{0, 0}, {60, 60}});
  EXPECT_FALSE(view->isUserInteractionEnabled());
  view->setEditable(true);
  // The strip does not exist until a layout pass runs, so the test forces one after each change of
  // the flag.
  view->layoutIfNeeded();
  ASSERT_TRUE(view->editView());
  EXPECT_EQ(view->editView()->frame(), (CGRect{{0, 45}, {60, 15}}));
  // 12 is 4 + 8, the bottom left and bottom right corners.
  EXPECT_EQ(view->editView()->roundedCorners(), 12u);
  EXPECT_FLOAT_EQ(view->editView()->alpha(), 1);
  view->setEditable(false);
  view->layoutIfNeeded();
  EXPECT_FLOAT_EQ(view->editView()->alpha(), 0);
}

TEST(RoundedImageView, TakesAStoredImageAtOnceElseTheDefaultUntilTheDownloadArrives) {
  UITestScope scope;
  TemporaryHome home;
  VirtualTimeScope time;
  LoopbackHTTPServer server;
  server.http().Get("/face.png", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(testPNGBytes(11, 4), "image/png");
  });
  server.start();
  Ref<NSURL> url = NSURL::URLWithString(server.url("/face.png"));
  auto view = makeRef<RoundedImageView>(CGRect{{0, 0}, {30, 30}});
  setImageWithURLDefaultImageName(view, url, "numbers.png");
  // No time has run yet, so the download cannot have replaced the default.
  EXPECT_EQ(view->image(), libraryImageNamed("numbers.png", RoundedImageView::staticClass()));
  // At most 400 steps of 0.05, or 20 virtual seconds; a download that never lands then fails the
  // check below instead of hanging the test.
  for (int turn = 0; turn < 400 && view->image()->size().width != 11; ++turn) time.runFor(0.05);
  EXPECT_EQ(view->image()->size().width, 11);

  auto later = makeRef<RoundedImageView>(CGRect{{0, 0}, {30, 30}});
  setImageWithURLDefaultImageName(later, url, "numbers.png");
  // The first load left the image in the cache, so a second view gets it inside the call, with no
  // time run in between.
  EXPECT_EQ(later->image(), view->image());
  RemoteImageCache::resetSharedCache();
}

TEST(RoundedImageView, AReusedViewKeepsItsNewestImageWhenAnOlderDownloadLandsLate) {
  UITestScope scope;
  TemporaryHome home;
  VirtualTimeScope time;
  LoopbackHTTPServer server;
  server.http().Get("/slow.png", [&server](const httplib::Request&, httplib::Response& response) {
    // Holds the response until server.release(), which keeps the older download under way while
    // the newer image is set.
    server.waitUntilReleased();
    response.set_content(testPNGBytes(23, 4), "image/png");
  });
  server.http().Get("/quick.png", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(testPNGBytes(13, 4), "image/png");
  });
  server.start();
  Ref<NSURL> slow = NSURL::URLWithString(server.url("/slow.png"));
  Ref<NSURL> quick = NSURL::URLWithString(server.url("/quick.png"));
  Ref<RemoteImageCache> cache = RemoteImageCache::sharedCache();
  // With the quick image stored beforehand, the second call below sets it at once and does not
  // depend on download timing.
  cache->cacheImageURL(quick);
  for (int turn = 0; turn < 400 && !cache->containsURL(quick); ++turn) time.runFor(0.05);
  ASSERT_TRUE(cache->containsURL(quick));

  auto view = makeRef<RoundedImageView>(CGRect{{0, 0}, {30, 30}});
  setImageWithURLDefaultImageName(view, slow, "numbers.png");
  setImageWithURLDefaultImageName(view, quick, "numbers.png");
  EXPECT_EQ(view->image()->size().width, 13);
  server.release();
  // Waits for the slow image to reach the cache; otherwise the last check could pass merely
  // because nothing had arrived yet.
  for (int turn = 0; turn < 400 && !cache->containsURL(slow); ++turn) time.runFor(0.05);
  ASSERT_TRUE(cache->containsURL(slow));  // it did arrive
  EXPECT_EQ(view->image()->size().width, 13);
  RemoteImageCache::resetSharedCache();
}

}  // namespace
