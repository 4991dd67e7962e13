#include "social/Views/UIImage+KNExtras.h"

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/runtime/NSObject.h"
#include "scene/BBHViewSnapshot.h"
#include "social/Views/KNButton.h"

namespace {

struct Pixel {
  uint8_t r, g, b, a;
};
Pixel pixelAt(const CGImage& image, int x, int y) {
  const std::vector<uint8_t> rgba = image.rgbaBytes(AlphaLayout::straight);
  const size_t at = (size_t(y) * size_t(image.width()) + size_t(x)) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST(UIImageKNExtras, ScalingTurnsARightOrientedPhotoUprightAndCentresIt) {
  // 1600 × 1200 stored pixels, grey, with a red square at the stored top-left corner and a blue
  // one at the stored bottom-right.
  Ref<CGContext> stored = CGContext::createBitmap(1600, 1200, CGColorModel::rgba, CGOrigin::topLeft);
  stored->setFillColor({0.5f, 0.5f, 0.5f, 1});
  stored->fillRect({{0, 0}, {1600, 1200}});
  stored->setFillColor({1, 0, 0, 1});
  stored->fillRect({{0, 0}, {100, 100}});
  stored->setFillColor({0, 0, 1, 1});
  stored->fillRect({{1500, 1100}, {100, 100}});
  Ref<UIImage> photo = UIImage::imageWithCGImage(stored->createImage(), 1, UIImageOrientation::right);

  Ref<UIImage> scaled = imageScaledToSize(*photo, {320, 320});
  ASSERT_TRUE(scaled);
  const CGImage& image = *scaled->cgImage();
  ASSERT_EQ(image.width(), 320);
  ASSERT_EQ(image.height(), 320);
  // Upright the picture is 240 × 320 at x 40; turned a quarter clockwise, the stored top-left
  // corner is the top right and the stored bottom-right the bottom left.
  EXPECT_EQ(pixelAt(image, 20, 160).a, 0);   // left margin
  EXPECT_EQ(pixelAt(image, 300, 160).a, 0);  // right margin
  const Pixel topRight = pixelAt(image, 275, 5), bottomLeft = pixelAt(image, 45, 315), middle = pixelAt(image, 160, 160);
  EXPECT_GT(topRight.r, 200);
  EXPECT_LT(topRight.b, 50);
  EXPECT_GT(bottomLeft.b, 200);
  EXPECT_LT(bottomLeft.r, 50);
  EXPECT_NEAR(middle.g, 128, 3);

  // The platform's own upright drawing agrees.
  Ref<CGContext> upright = CGContext::createBitmap(240, 320, CGColorModel::rgba, CGOrigin::topLeft);
  photo->drawInRect(*upright, {{0, 0}, {240, 320}});
  const Pixel platform = pixelAt(*upright->createImage(), 235, 5);
  EXPECT_EQ(platform.r, topRight.r);
}

TEST(UIImageKNExtras, TheOtherHelpers) {
  Ref<CGContext> stored = CGContext::createBitmap(40, 20, CGColorModel::rgba);
  stored->setFillColor({0, 1, 0, 1});
  stored->fillRect({{0, 0}, {40, 20}});
  Ref<UIImage> image = UIImage::imageWithCGImage(stored->createImage());

  Ref<UIImage> stretched = imageScaledToSizeWithoutRotation(*image, {10, 30});
  EXPECT_EQ(stretched->size(), (CGSize{10, 30}));
  EXPECT_GT(pixelAt(*stretched->cgImage(), 5, 25).g, 250);
  Ref<UIImage> faded = imageWithAlpha(*image, 0.5f);
  EXPECT_NEAR(pixelAt(*faded->cgImage(), 20, 10).a, 128, 2);
  EXPECT_TRUE(UIImage::imageWithData(pngRepresentation(*image)));
  EXPECT_TRUE(UIImage::imageWithData(jpegRepresentation(*image)));
}

// The game installs the scene's snapshot maker when it loads; the library's views draw through it.
TEST(UIImageKNExtras, TheInstalledSnapshotDrawsViews) {
  ASSERT_TRUE(BBHViewSnapshot::shared());
  auto button = makeRef<KNButton>(CGRect{{0, 0}, {64, 32}});
  Ref<CGImage> image = BBHViewSnapshot::shared()->imageFromView(button);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 64);
  EXPECT_EQ(image->height(), 32);
  EXPECT_FALSE(BBHViewSnapshot::shared()->imageFromView("not a view"_ns));
}

}  // namespace
