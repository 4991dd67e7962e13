/*
 * Draws a picture of six distinct colours and reads the result back as letters, so that a wrong
 * turn, mirror or stretch shows up as a wrong string. storedImage builds the picture from kStored,
 * and nameOf translates context pixels back into letters. The remaining tests cover sizes, pattern
 * tiling, alpha, the encoders and the scale taken from file names.
 */
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/graphics/ImageFile.h"
#include "platform/graphics/PNGCodec.h"

namespace {

namespace fs = std::filesystem;

// Stored pixels, 3 wide and 2 high: R G B on top, C M Y below.
constexpr char kStored[2][3] = {{'R', 'G', 'B'}, {'C', 'M', 'Y'}};

// Every channel is 0 or 255, so exact comparison works as long as drawing does not blend pixels.
// The default case is yellow.
std::array<uint8_t, 4> colourOf(char name) {
  switch (name) {
    case 'R': return {255, 0, 0, 255};
    case 'G': return {0, 255, 0, 255};
    case 'B': return {0, 0, 255, 255};
    case 'C': return {0, 255, 255, 255};
    case 'M': return {255, 0, 255, 255};
    default: return {255, 255, 0, 255};
  }
}

// An untouched, faded or blended pixel matches no colour and gives '?', which makes any such pixel
// visible in a failure.
char nameOf(const uint8_t* p) {
  for (char name : {'R', 'G', 'B', 'C', 'M', 'Y'}) {
    std::array<uint8_t, 4> colour = colourOf(name);
    if (std::equal(p, p + 4, colour.begin())) return name;
  }
  return '?';
}

Ref<CGImage> storedImage() {
  std::vector<uint8_t> rgba;
  for (const auto& row : kStored)
    for (char name : row) {
      std::array<uint8_t, 4> colour = colourOf(name);
      rgba.insert(rgba.end(), colour.begin(), colour.end());
    }
  // 12 is the row stride: 3 pixels of 4 bytes.
  return CGImage::createWithRGBA(rgba.data(), 3, 2, 12, AlphaLayout::straight);
}

// What a view shows, row by row, top first.
std::vector<std::string> drawUpright(const UIImage& image) {
  // The size in points serves as the bitmap's pixel size, so this suits images of scale 1, where
  // one stored pixel fills one context pixel.
  CGSize size = image.size();
  Ref<CGContext> context = CGContext::createBitmap(int(size.width), int(size.height), CGColorModel::rgba, CGOrigin::topLeft);
  image.drawInRect(*context, {{0, 0}, size});
  std::vector<uint8_t> bytes = context->pixelBytes();
  std::vector<std::string> rows(context->height());
  // The offset assumes rows packed without padding, 4 bytes to a pixel.
  for (int y = 0; y < context->height(); ++y)
    for (int x = 0; x < context->width(); ++x) rows[y] += nameOf(&bytes[(size_t(y) * context->width() + x) * 4]);
  return rows;
}

TEST(UIImageTest, EveryOrientationDrawsUpright) {
  struct Case {
    UIImageOrientation orientation;
    std::vector<std::string> shown;
  } cases[] = {
      {UIImageOrientation::up, {"RGB", "CMY"}},
      {UIImageOrientation::down, {"YMC", "BGR"}},
      {UIImageOrientation::left, {"BY", "GM", "RC"}},   // turned a quarter to the left
      {UIImageOrientation::right, {"CR", "MG", "YB"}},  // turned a quarter to the right
      {UIImageOrientation::upMirrored, {"BGR", "YMC"}},
      {UIImageOrientation::downMirrored, {"CMY", "RGB"}},
      {UIImageOrientation::leftMirrored, {"RC", "GM", "BY"}},
      {UIImageOrientation::rightMirrored, {"YB", "MG", "CR"}},
  };
  // Left, for example, puts the stored right column (B above Y) on top, so the first row reads
  // "BY". The orientation's number is printed on failure to tell the cases apart.
  for (const Case& c : cases) {
    Ref<UIImage> image = UIImage::imageWithCGImage(storedImage(), 1, c.orientation);
    EXPECT_EQ(drawUpright(*image), c.shown) << int(c.orientation);
  }
}

TEST(UIImageTest, StretchableImagesKeepTheirCaps) {
  // A left cap of 1 on 3 pixels keeps R and B one pixel wide, and G takes the other 5 of the 7.
  Ref<UIImage> image = UIImage::imageWithCGImage(storedImage())->stretchableImageWithLeftCapWidthTopCapHeight(1, 0);
  Ref<CGContext> context = CGContext::createBitmap(7, 4, CGColorModel::rgba, CGOrigin::topLeft);
  image->drawInRect(*context, CGRectMake(0, 0, 7, 4));
  std::vector<uint8_t> bytes = context->pixelBytes();
  std::string top, bottom;
  // Reads the first and the last of the 4 rows. The 2 stored rows double in height, so these are
  // clear of the boundary between them.
  for (int x = 0; x < 7; ++x) top += nameOf(&bytes[x * 4]), bottom += nameOf(&bytes[(3 * 7 + x) * 4]);
  EXPECT_EQ(top, "RGGGGGB");  // without a top cap the rows scale as a whole
  EXPECT_EQ(bottom, "CMMMMMY");

  // Caps belong to the upright picture: turned right, the stored bottom row is the left column.
  Ref<UIImage> turned = UIImage::imageWithCGImage(storedImage(), 1, UIImageOrientation::right)
                            ->stretchableImageWithLeftCapWidthTopCapHeight(0, 1);
  // Turned right, the picture is 2 wide and 3 high with C, M, Y down its left side. A top cap of 1
  // keeps C and Y one pixel high and stretches M over 4 of the 6 rows.
  context = CGContext::createBitmap(2, 6, CGColorModel::rgba, CGOrigin::topLeft);
  turned->drawInRect(*context, CGRectMake(0, 0, 2, 6));
  bytes = context->pixelBytes();
  std::string left;
  for (int y = 0; y < 6; ++y) left += nameOf(&bytes[y * 2 * 4]);
  EXPECT_EQ(left, "CMMMMY");
}

TEST(UIImageTest, SizeIsInPointsAndUpright) {
  Ref<UIImage> image = UIImage::imageWithCGImage(storedImage(), 2, UIImageOrientation::right);
  // Turned right, 3 by 2 pixels become 2 by 3, and scale 2 halves them to 1 by 1.5 points.
  EXPECT_EQ(image->size(), (CGSize{1, 1.5f}));
  EXPECT_EQ(UIImage::imageWithCGImage(storedImage())->size(), (CGSize{3, 2}));
  EXPECT_FALSE(UIImage::imageWithCGImage(nullptr));
  EXPECT_FALSE(UIImage::imageWithCGImage(storedImage(), 0));
}

TEST(UIImageTest, PatternTilesFromTheOriginAndAlphaFades) {
  Ref<UIImage> image = UIImage::imageWithCGImage(storedImage());
  Ref<CGContext> context = CGContext::createBitmap(8, 4, CGColorModel::rgba, CGOrigin::topLeft);
  // The rectangle leaves out columns 0 and 7, which stay empty. Column 1 shows G because tiles
  // repeat every 3 pixels from x = 0; a start at the rectangle would show R there.
  image->drawAsPatternInRect(*context, CGRectMake(1, 0, 6, 4));
  std::vector<uint8_t> bytes = context->pixelBytes();
  std::string top, third;
  // Row 2 repeats row 0, because the tile is 2 pixels high.
  for (int x = 0; x < 8; ++x) top += nameOf(&bytes[x * 4]), third += nameOf(&bytes[(2 * 8 + x) * 4]);
  EXPECT_EQ(top, "?GBRGBR?");  // lined up on x = 0, not on the rectangle
  EXPECT_EQ(third, "?GBRGBR?");

  Ref<CGContext> faded = CGContext::createBitmap(3, 2, CGColorModel::rgba, CGOrigin::topLeft);
  image->drawInRectBlendModeAlpha(*faded, CGRectMake(0, 0, 3, 2), CGBlendMode::normal, 0.25f);
  // Byte 3 is the first pixel's alpha: 0.25 * 255 is about 64.
  EXPECT_NEAR(faded->pixelBytes()[3], 64, 1);
  faded->fillRect(CGRectMake(0, 0, 1, 1));  // the alpha ends with the call
  // Had the alpha of 0.25 stayed in force, filling over the faded pixel would give only about 112.
  EXPECT_EQ(faded->pixelBytes()[3], 255);
}

TEST(UIImageTest, EncodingsRoundTripAndFilesNamedAt2xHaveScaleTwo) {
  // An orientation other than up is needed to tell whether an encoding keeps it or drops it.
  Ref<UIImage> image = UIImage::imageWithCGImage(storedImage(), 1, UIImageOrientation::left);
  Ref<UIImage> fromPNG = UIImage::imageWithData(UIImagePNGRepresentation(*image));
  ASSERT_TRUE(fromPNG);
  EXPECT_EQ(fromPNG->imageOrientation(), UIImageOrientation::up);  // PNG keeps no orientation
  // The stored pixels are compared, which shows that the encoder does not turn them upright.
  EXPECT_EQ(fromPNG->cgImage()->pixelBytes(), image->cgImage()->pixelBytes());
  Ref<UIImage> fromJPEG = UIImage::imageWithData(UIImageJPEGRepresentation(*image, 0.8f));
  ASSERT_TRUE(fromJPEG);
  EXPECT_EQ(fromJPEG->imageOrientation(), UIImageOrientation::left);
  // Only orientation and size are checked for JPEG, as its lossy compression may change the
  // colours.
  EXPECT_EQ(fromJPEG->size(), (CGSize{2, 3}));
  EXPECT_FALSE(UIImage::imageWithData(std::vector<uint8_t>{1, 2, 3}));

  std::string pattern = (fs::temp_directory_path() / "uiimage-test-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(pattern.data()));
  fs::path dir = pattern;
  // Both files hold the same bytes, so a difference in scale can come only from the name.
  ASSERT_TRUE(writeImageFile((dir / "button@2x.png").string(), UIImagePNGRepresentation(*image)));
  ASSERT_TRUE(writeImageFile((dir / "button.png").string(), UIImagePNGRepresentation(*image)));
  EXPECT_EQ(UIImage::imageWithContentsOfFile((dir / "button@2x.png").string())->scale(), 2);
  EXPECT_EQ(UIImage::imageWithContentsOfFile((dir / "button.png").string())->scale(), 1);
  EXPECT_FALSE(UIImage::imageWithContentsOfFile((dir / "absent.png").string()));
  fs::remove_all(dir);
}

}  // namespace
