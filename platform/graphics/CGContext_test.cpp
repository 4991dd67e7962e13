/*
 * Paints into bitmaps of a few pixels and checks the bytes that come out. Nearly every test takes
 * the same path: create a context, set state, paint, then read pixelBytes() and look at single
 * pixels. The bytes come top row first whatever the origin, so the expected rows show how user
 * space maps onto the bitmap. Shapes mostly sit on whole pixels, or the checked pixels lie well
 * inside or outside them, so antialiasing does not blur exact comparisons. A tolerance of 1 allows
 * for rounding of half values.
 */
#include "platform/graphics/CGContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr CGFloat kPi = 3.14159265f;

struct Pixel {
  int r, g, b, a;
};

// Expects tightly packed RGBA with `width` the full row length, so it cannot read grey bytes.
// Pixel (1, 3) of a 4-wide bitmap starts at byte (3 * 4 + 1) * 4 = 52. Nothing is range-checked; x
// and y must lie inside the bitmap.
Pixel pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Top-left by default, so that user y equals the row index in most tests. createBitmap called
// without an origin has y running up, as the grey test shows.
Ref<CGContext> rgbaContext(int width, int height, CGOrigin origin = CGOrigin::topLeft) {
  return CGContext::createBitmap(width, height, CGColorModel::rgba, origin);
}

Ref<CGImage> twoRowImage() {  // top row red, bottom row blue
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
  // The array may be local because the rows are converted into a surface that the image owns.
  return CGImage::createWithRGBA(rgba, 1, 2, 4, AlphaLayout::straight);
}

TEST(CGContextTest, BaseSpaceOriginDecidesWhichRowUserYZeroIs) {
  struct Case {
    CGOrigin origin;
    int litRow;
  } cases[] = {{CGOrigin::bottomLeft, 3}, {CGOrigin::topLeft, 0}};
  for (const Case& c : cases) {
    Ref<CGContext> context = rgbaContext(4, 4, c.origin);
    context->setFillColor({1, 1, 1, 1});
    // The rectangle covers y 0..1. With y up that is the last of four rows, with y down the first.
    context->fillRect(CGRectMake(0, 0, 4, 1));
    std::vector<uint8_t> bytes = context->pixelBytes();
    for (int y = 0; y < 4; ++y) EXPECT_EQ(pixelAt(bytes, 4, 1, y).a, y == c.litRow ? 255 : 0) << "row " << y;
    // The flip between the two origins must not show in the CTM: callers see the identity either
    // way.
    EXPECT_TRUE(context->getCTM().isIdentity());
  }
}

TEST(CGContextTest, BytesArePremultipliedRGBAAndGreyIsOneBytePerPixel) {
  Ref<CGContext> colour = rgbaContext(2, 1);
  colour->setFillColor({1, 0.5f, 0, 0.5f});
  colour->fillRect(CGRectMake(0, 0, 1, 1));
  std::vector<uint8_t> bytes = colour->pixelBytes();
  ASSERT_EQ(bytes.size(), 8u);
  // 0.5 * 255 is 127.5, which may round either way. Green is multiplied by alpha as well: 0.5 *
  // 0.5 * 255 = 63.75.
  EXPECT_NEAR(bytes[0], 128, 1);
  EXPECT_NEAR(bytes[1], 64, 1);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_NEAR(bytes[3], 128, 1);
  EXPECT_EQ(bytes[7], 0);

  Ref<CGContext> grey = CGContext::createBitmap(3, 2, CGColorModel::grey);
  grey->setGrayFillColor(0.5f, 1);
  grey->fillRect(CGRectMake(0, 0, 3, 1));  // y up: the bottom row
  // Six bytes for 3 x 2 pixels: any row padding of the surface has to be gone. The painted bottom
  // row comes last.
  EXPECT_EQ(grey->pixelBytes(), (std::vector<uint8_t>{0, 0, 0, 128, 128, 128}));
}

TEST(CGContextTest, RefusesEmptyAndHugeBitmaps) {
  EXPECT_FALSE(rgbaContext(0, 4));
  EXPECT_FALSE(rgbaContext(4, -1));
  // Each side fits an int, but the area of 10^10 pixels does not fit 32 bits.
  EXPECT_FALSE(rgbaContext(100000, 100000));
}

TEST(CGContextTest, StrokeIsOnePointWideOnPixelCentres) {
  Ref<CGContext> context = rgbaContext(6, 6);
  context->setStrokeColor({0, 1, 0, 1});
  // Lines centred on 0.5 and 4.5 cover 0..1 and 4..5 exactly, so each touched pixel is fully lit.
  // On whole coordinates the line would straddle two pixels and half cover both.
  context->strokeRect(CGRectMake(0.5f, 0.5f, 4, 4));
  std::vector<uint8_t> bytes = context->pixelBytes();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // The last two conditions cut off the lines' extensions: (0, 5) has x == 0 but lies below
      // the square.
      bool edge = (x == 0 || x == 4 || y == 0 || y == 4) && x <= 4 && y <= 4;
      EXPECT_EQ(pixelAt(bytes, 6, x, y).g, edge ? 255 : 0) << x << "," << y;
    }
}

TEST(CGContextTest, ArcToPointRoundsACornerAndArcDrawsACircle) {
  // A square 0..16 whose top-left corner is rounded with radius 8.
  Ref<CGContext> rounded = rgbaContext(16, 16);
  rounded->setFillColor({1, 1, 1, 1});
  rounded->moveToPoint(8, 0);
  rounded->addLineToPoint(16, 0);
  rounded->addLineToPoint(16, 16);
  rounded->addLineToPoint(0, 16);
  // From (0, 16) this adds a line up to the tangent point (0, 8) and the arc to (8, 0), where the
  // path began.
  rounded->addArcToPoint(0, 0, 16, 0, 8);
  rounded->closePath();
  rounded->fillPath();
  std::vector<uint8_t> corner = rounded->pixelBytes();
  EXPECT_EQ(pixelAt(corner, 16, 0, 0).a, 0);
  // Even the nearest corner of this pixel, (2, 2), is about 8.5 from the centre (8, 8), so the
  // radius of 8 leaves it without partial coverage.
  EXPECT_EQ(pixelAt(corner, 16, 1, 1).a, 0);
  EXPECT_EQ(pixelAt(corner, 16, 3, 3).a, 255);   // inside the quarter circle around (8, 8)
  EXPECT_EQ(pixelAt(corner, 16, 15, 0).a, 255);  // the other corners stay square
  EXPECT_EQ(pixelAt(corner, 16, 0, 15).a, 255);

  for (bool clockwise : {false, true}) {
    Ref<CGContext> circle = rgbaContext(16, 16);
    circle->setFillColor({1, 1, 1, 1});
    // Half a circle: the direction picks which half.
    circle->addArc(8, 8, 6, 0, kPi, clockwise);
    // Closing joins the arc's ends along the diameter y = 8. Increasing angles from 0 pass (8,
    // 14), decreasing ones (8, 2), so exactly one of the two pixels tested below is lit.
    circle->closePath();
    circle->fillPath();
    std::vector<uint8_t> bytes = circle->pixelBytes();
    // Angles run from +x toward +y, which is down in this top-left context.
    EXPECT_EQ(pixelAt(bytes, 16, 8, 12).a, clockwise ? 0 : 255);
    EXPECT_EQ(pixelAt(bytes, 16, 8, 3).a, clockwise ? 255 : 0);
    EXPECT_EQ(pixelAt(bytes, 16, 1, 1).a, 0);
  }
}

TEST(CGContextTest, ClipLimitsPaintingUntilRestored) {
  Ref<CGContext> context = rgbaContext(8, 8);
  context->setFillColor({1, 0, 0, 1});
  context->saveGState();
  context->addArc(4, 4, 3, 0, 2 * kPi, false);
  context->clip();
  // A second clip narrows the first instead of replacing it, which leaves the left half of the
  // circle.
  context->clipToRect(CGRectMake(0, 0, 4, 8));
  context->fillRect(CGRectMake(0, 0, 8, 8));
  context->restoreGState();
  std::vector<uint8_t> clipped = context->pixelBytes();
  EXPECT_EQ(pixelAt(clipped, 8, 2, 4).r, 255);  // inside circle and rectangle
  EXPECT_EQ(pixelAt(clipped, 8, 6, 4).r, 0);    // in the circle, right of the rectangle
  EXPECT_EQ(pixelAt(clipped, 8, 0, 0).r, 0);    // in the rectangle, outside the circle
  // This spot lies outside both clips, so it can only be painted once they are gone. The red was
  // set before saveGState and therefore outlives the restore.
  context->fillRect(CGRectMake(6, 0, 2, 1));
  EXPECT_EQ(pixelAt(context->pixelBytes(), 8, 7, 0).r, 255);
}

TEST(CGContextTest, LinearGradientInterpolatesStopsAndExtendsOnlyWhereAsked) {
  Ref<CGGradient> gradient = CGGradient::create({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}}, {0, 0.5f, 1});
  ASSERT_TRUE(gradient);
  struct Case {
    unsigned options;
    bool before, after;
  } cases[] = {{0, false, false},
               {kGradientDrawsBeforeStart, true, false},
               {kGradientDrawsAfterEnd, false, true},
               {kGradientDrawsBeforeStart | kGradientDrawsAfterEnd, true, true}};
  for (const Case& c : cases) {
    Ref<CGContext> context = rgbaContext(20, 1);
    // The gradient runs over x 4..16, so pixel 1 lies before its start, pixel 18 past its end and
    // x = 10 is the red stop.
    context->drawLinearGradient(*gradient, {4, 0}, {16, 0}, c.options);
    std::vector<uint8_t> bytes = context->pixelBytes();
    Pixel left = pixelAt(bytes, 20, 1, 0), middle = pixelAt(bytes, 20, 10, 0), right = pixelAt(bytes, 20, 18, 0);
    EXPECT_EQ(left.a, c.before ? 255 : 0) << c.options;
    // The first colour is black, so red is 0 whether or not the left side is painted; only alpha
    // tells the two apart.
    EXPECT_EQ(left.r, 0);
    EXPECT_EQ(right.a, c.after ? 255 : 0) << c.options;
    EXPECT_EQ(right.g, c.after ? 255 : 0);
    EXPECT_NEAR(middle.r, 255, 24);  // the red stop half way
    // The centre of pixel 10 is at 10.5, or 6.5 / 12 = 0.54 of the way. Green has by then climbed
    // to about 21, hence the tolerance of 24.
    EXPECT_NEAR(middle.g, 0, 24);
    EXPECT_EQ(middle.a, 255);
    // Black to red spans x 4..10, about 42 levels a pixel, so neighbours must differ strictly.
    for (int x = 6; x < 10; ++x) EXPECT_LT(pixelAt(bytes, 20, x - 1, 0).r, pixelAt(bytes, 20, x, 0).r);
  }
  EXPECT_FALSE(CGGradient::create({{0, 0, 0, 1}}));
  EXPECT_FALSE(CGGradient::create({{0, 0, 0, 1}, {1, 1, 1, 1}}, {0.6f, 0.4f}));
}

TEST(CGContextTest, AlphaAndShadowApplyToEachPainting) {
  Ref<CGContext> context = rgbaContext(8, 8);
  context->setAlpha(0.5f);
  context->setShadow({0, 3}, {0, 0, 1, 1});  // y down in a top-left context
  context->setFillColor({1, 0, 0, 1});
  // The rectangle fills rows 1 and 2, its shadow rows 4 and 5. Row 3 stays free between them, so
  // the pixels checked hold either one or the other.
  context->fillRect(CGRectMake(1, 1, 4, 2));
  std::vector<uint8_t> bytes = context->pixelBytes();
  Pixel inside = pixelAt(bytes, 8, 3, 2), shadow = pixelAt(bytes, 8, 3, 4);
  EXPECT_NEAR(inside.r, 128, 1);
  EXPECT_EQ(inside.b, 0);
  EXPECT_NEAR(shadow.b, 128, 1);
  EXPECT_EQ(shadow.r, 0);
  EXPECT_EQ(pixelAt(bytes, 8, 3, 6).a, 0);

  // Fill and stroke of one path, the path kept across the two.
  context->setShadow({0, 0}, {0, 0, 0, 0});
  context->setStrokeColor({0, 1, 0, 1});
  context->clearRect(CGRectMake(0, 0, 8, 8));
  context->addRect(CGRectMake(1.5f, 1.5f, 4, 4));
  context->drawPath(CGPathDrawingMode::fillStroke);
  bytes = context->pixelBytes();
  EXPECT_NEAR(pixelAt(bytes, 8, 3, 3).r, 128, 1);
  // The stroke covers x 5..6 but the fill beneath it reaches 5.5, so red shines through here. Only
  // green is checked, since the fill adds none.
  EXPECT_NEAR(pixelAt(bytes, 8, 5, 3).g, 128, 1);
  EXPECT_EQ(pixelAt(bytes, 8, 7, 7).a, 0);
}

TEST(CGContextTest, CopyReplacesWhatLiesBelowAndEvenOddLeavesHoles) {
  Ref<CGContext> context = rgbaContext(8, 1);
  context->setFillColor({1, 0, 0, 1});
  context->fillRect(CGRectMake(0, 0, 8, 1));
  context->setBlendMode(CGBlendMode::copy);
  context->setFillColor({0, 0, 1, 0.5f});
  // Ordinary blending would leave red showing through and alpha at 255. Copy stores the
  // half-transparent blue as it is, premultiplied to 128.
  context->fillRect(CGRectMake(0, 0, 2, 1));
  context->setBlendMode(CGBlendMode::clear);
  context->fillRect(CGRectMake(2, 0, 2, 1));
  std::vector<uint8_t> bytes = context->pixelBytes();
  Pixel copied = pixelAt(bytes, 8, 1, 0), cleared = pixelAt(bytes, 8, 3, 0), kept = pixelAt(bytes, 8, 5, 0);
  EXPECT_EQ(copied.r, 0);
  EXPECT_NEAR(copied.b, 128, 1);
  EXPECT_NEAR(copied.a, 128, 1);
  EXPECT_EQ(cleared.a, 0);
  EXPECT_EQ(kept.r, 255);

  Ref<CGContext> ring = rgbaContext(6, 6);
  ring->setFillColor({1, 1, 1, 1});
  ring->addRect(CGRectMake(0, 0, 6, 6));
  ring->addRect(CGRectMake(2, 2, 2, 2));
  // Both rectangles run in the same direction, so the winding number inside the small one is 2 and
  // a nonzero fill would cover it. Even-odd counts two crossings and leaves the hole.
  ring->eoFillPath();
  bytes = ring->pixelBytes();
  EXPECT_EQ(pixelAt(bytes, 6, 1, 1).a, 255);
  EXPECT_EQ(pixelAt(bytes, 6, 3, 3).a, 0);
}

TEST(CGContextTest, DrawImagePutsTopRowAtMaximumY) {
  Ref<CGImage> image = twoRowImage();
  struct Case {
    CGOrigin origin;
    int topRed;  // red value of the bitmap's first row
  } cases[] = {{CGOrigin::bottomLeft, 255}, {CGOrigin::topLeft, 0}};
  for (const Case& c : cases) {
    Ref<CGContext> context = rgbaContext(2, 4, c.origin);
    // Each image row is stretched over two bitmap rows. Maximum y is bitmap row 0 with y up but
    // row 3 with y down, where the image appears upside down. The rows checked are the outermost,
    // away from the seam between the colours.
    context->drawImage(CGRectMake(0, 0, 2, 4), *image);
    std::vector<uint8_t> bytes = context->pixelBytes();
    EXPECT_EQ(pixelAt(bytes, 2, 0, 0).r, c.topRed);
    EXPECT_EQ(pixelAt(bytes, 2, 1, 3).r, 255 - c.topRed);
    EXPECT_EQ(pixelAt(bytes, 2, 1, 3).a, 255);
  }
}

TEST(CGContextTest, TiledImageRepeatsOverTheClip) {
  Ref<CGContext> context = rgbaContext(2, 8, CGOrigin::bottomLeft);
  // No clip is set, so the tiles fill the whole bitmap: four of them, each two rows high with red
  // on top.
  context->drawTiledImage(CGRectMake(0, 0, 2, 2), *twoRowImage());
  std::vector<uint8_t> bytes = context->pixelBytes();
  for (int y = 0; y < 8; ++y) EXPECT_EQ(pixelAt(bytes, 2, 0, y).r, y % 2 == 0 ? 255 : 0) << y;
}

TEST(CGContextTest, TransformsComposeAndRestore) {
  Ref<CGContext> context = rgbaContext(8, 8, CGOrigin::bottomLeft);
  context->saveGState();
  context->translateCTM(4, 0);
  context->scaleCTM(2, 1);
  CGAffineTransform ctm = context->getCTM();
  // The transform added last acts on the point first: x = 1 is scaled to 2, then moved to 6. The
  // other order would give (1 + 4) * 2 = 10.
  EXPECT_EQ(ctm.apply({1, 1}), (CGPoint{6, 1}));
  context->setFillColor({1, 1, 1, 1});
  context->fillRect(CGRectMake(0, 0, 1, 1));  // base x 4..6, bottom row
  context->restoreGState();
  EXPECT_TRUE(context->getCTM().isIdentity());
  // Restoring brings back the fill colour too, here the initial opaque black.
  EXPECT_EQ(context->fillColor(), (CGColor{0, 0, 0, 1}));
  std::vector<uint8_t> bytes = context->pixelBytes();
  EXPECT_EQ(pixelAt(bytes, 8, 3, 7).a, 0);
  EXPECT_EQ(pixelAt(bytes, 8, 4, 7).a, 255);
  EXPECT_EQ(pixelAt(bytes, 8, 5, 7).a, 255);
  EXPECT_EQ(pixelAt(bytes, 8, 6, 7).a, 0);
}

TEST(CGContextTest, ImageIsASnapshotAndClearRectEmpties) {
  Ref<CGContext> context = rgbaContext(2, 2);
  context->setFillColor({1, 1, 1, 1});
  context->fillRect(CGRectMake(0, 0, 2, 2));
  Ref<CGImage> snapshot = context->createImage();
  context->clearRect(CGRectMake(0, 0, 1, 2));
  // Clearing half the context afterwards must not reach the image: all 2 * 2 * 4 = 16 bytes stay
  // 255.
  EXPECT_EQ(snapshot->pixelBytes(), std::vector<uint8_t>(16, 255));
  std::vector<uint8_t> bytes = context->pixelBytes();
  EXPECT_EQ(pixelAt(bytes, 2, 0, 0).a, 0);
  EXPECT_EQ(pixelAt(bytes, 2, 1, 0).a, 255);
}

}  // namespace
