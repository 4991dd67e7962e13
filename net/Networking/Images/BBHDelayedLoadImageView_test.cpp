/*
 * Checks the fitting arithmetic on plain views, then follows one URL text through its three
 * sources: the network, the memory table and the disk copy. The loading test runs against a local
 * server under a virtual clock, and counts the server's hits to tell the sources apart.
 */
#include "net/Networking/Images/BBHDelayedLoadImageView.h"

#include <gtest/gtest.h>

#include <atomic>

#include "net/testing/TestImageBytes.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/UIApplication.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

Ref<UIImage> pictureOf(int width, int height) {
  const std::string png = testPNGBytes(width, height);
  return UIImage::imageWithData(reinterpret_cast<const uint8_t*>(png.data()), png.size());
}

TEST(BBHDelayedLoadImageView, FitsTheImageIntoItsRectangleFromTheTopLeft) {
  struct Case {
    CGRect rect;
    int width, height;  // 0 × 0: no image
    CGRect frame;
  };
  const Case cases[] = {
      {{{10, 20}, {100, 50}}, 40, 20, {{10, 20}, {100, 50}}},   // same aspect
      {{{10, 20}, {100, 50}}, 20, 20, {{10, 20}, {50, 50}}},    // taller: height bounds it
      {{{10, 20}, {100, 50}}, 80, 10, {{10, 20}, {100, 12.5}}}, // wider: width bounds it
      {{{5, 6}, {30, 40}}, 0, 0, {{5, 6}, {30, 40}}},           // nothing to fit
  };
  // The rectangle is set by hand because these views don't come from the factory method, which
  // would set it. A width of 0 leaves the view without an image.
  for (const Case& each : cases) {
    SCOPED_TRACE(each.width);
    auto view = makeRef<BBHDelayedLoadImageView>(each.rect);
    if (each.width) view->setImage(pictureOf(each.width, each.height));
    view->setFitInRect(each.rect);
    view->fitToRect();
    EXPECT_EQ(view->frame(), each.frame);
  }
}

TEST(BBHDelayedLoadImageView, LoadsEachURLTextOnceUntilAMemoryWarning) {
  TemporaryHome home;
  VirtualTimeScope time;
  LoopbackHTTPServer server;
  std::atomic<int> hits{0};
  // The server runs its handlers on threads of its own, hence the atomic counter.
  server.http().Get("/avatar", [&hits](const httplib::Request&, httplib::Response& response) {
    ++hits;
    response.set_content(testPNGBytes(20, 10), "image/png");
  });
  server.start();
  // The table outlives a single test, so it is emptied to make the first view really load.
  BBHDelayedLoadImageView::diImageCache().removeAllImages();
  Ref<NSString> text = NSString::stringWithUTF8String(server.url("/avatar"));
  const CGRect rect{{0, 0}, {40, 40}};
  Ref<UIImage> placeholder = pictureOf(4, 4);

  auto first = BBHDelayedLoadImageView::delayedImageViewWithFrameUrlStringDefaultImage(rect, text, placeholder);
  EXPECT_EQ(first->image(), placeholder);
  // The request turns null when the load ends, well or badly. The bound of 400 turns of 0.05 is 20
  // virtual seconds, so a load that never ends fails the checks below instead of hanging.
  for (int turn = 0; turn < 400 && first->imageRequest(); ++turn) time.runFor(0.05);
  EXPECT_EQ(first->image()->size().width, 20);
  // At full height the 20 × 10 picture would be 80 wide, so the width is held to 40 and the height
  // becomes 40 × 40 / 80 = 20.
  EXPECT_EQ(first->frame(), (CGRect{{0, 0}, {40, 20}}));

  // Served from the disk copy or not, the text finds the image again.
  auto second = BBHDelayedLoadImageView::delayedImageViewWithFrameUrlStringDefaultImage(rect, text, placeholder);
  EXPECT_FALSE(second->imageRequest());
  EXPECT_EQ(second->image(), first->image());

  NSNotificationCenter::defaultCenter()->postNotificationNameObject(UIApplicationDidReceiveMemoryWarningNotification, nullptr);
  auto third = BBHDelayedLoadImageView::delayedImageViewWithFrameUrlStringDefaultImage(rect, text, nullptr);
  // A pending request proves that the warning emptied the table; with no default image either, the
  // frame is the whole rectangle.
  EXPECT_TRUE(third->imageRequest());
  EXPECT_EQ(third->frame(), rect);
  for (int turn = 0; turn < 400 && third->imageRequest(); ++turn) time.runFor(0.05);
  EXPECT_EQ(third->image()->size().width, 20);
  EXPECT_EQ(hits, 1);  // the second load read the four-day disk copy
}

}  // namespace
