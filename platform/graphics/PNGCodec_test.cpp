/*
 * Tests PNG encoding and decoding on small generated pictures, with a temporary directory per
 * fixture test. PNG is lossless, so round trips are compared exactly, but on stored premultiplied
 * pixels, because straight colours cannot be recovered at low alpha. ffmpeg rewrites one of our
 * files in several pixel formats to exercise the conversions on reading. The PNGReader tests need
 * no files and check the two-step interface, including row padding and its single use.
 */
#include "platform/graphics/PNGCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageFile.h"

namespace {

namespace fs = std::filesystem;

class PNGCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "png-test-XXXXXX").string();
    // mkdtemp fills in the X characters of the string itself, which then names the new directory.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// 4 × 3 straight RGBA pixels with every kind of alpha.
std::vector<uint8_t> samplePixels() {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 12; ++i) {
    // Gives alpha 0, then 1, then 46 to 253 in steps of 23, so fully transparent and nearly
    // transparent pixels are both present.
    uint8_t alpha = uint8_t(i == 0 ? 0 : i == 1 ? 1 : i * 23);
    rgba.insert(rgba.end(), {uint8_t(i * 21), uint8_t(255 - i * 13), uint8_t(i * 7 + 40), alpha});
  }
  return rgba;
}

TEST_F(PNGCodecTest, RoundTripKeepsPremultipliedPixelsExactly) {
  std::vector<uint8_t> straight = samplePixels();
  Ref<CGImage> image = CGImage::createWithRGBA(straight.data(), 4, 3, 16, AlphaLayout::straight);
  ASSERT_TRUE(image);
  std::vector<uint8_t> png = PNGCodec::encode(*image);
  ASSERT_TRUE(PNGCodec::isPNG(png.data(), png.size()));
  Ref<CGImage> decoded = PNGCodec::decode(png.data(), png.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width(), 4);
  EXPECT_EQ(decoded->height(), 3);
  // Compares stored pixels, not the straight input. Pixel 1 has red 21 and alpha 1, which
  // premultiplies to (21 + 127) / 255 = 0, so its 21 is gone before encoding.
  EXPECT_EQ(decoded->pixelBytes(), image->pixelBytes());
}

TEST_F(PNGCodecTest, GreyImagesRoundTripAsGrey) {
  const uint8_t grey[] = {0, 64, 128, 255, 1, 2};
  Ref<CGImage> image = CGImage::createWithGrey(grey, 3, 2, 3);
  std::vector<uint8_t> png = PNGCodec::encode(*image);
  Ref<CGImage> decoded = PNGCodec::decode(png.data(), png.size());
  ASSERT_TRUE(decoded);
  std::vector<uint8_t> rgba = decoded->rgbaBytes(AlphaLayout::straight);
  for (int i = 0; i < 6; ++i) {
    // Decoding gives RGBA even for a grey file, so the grey value is looked up in the red channel
    // and alpha must have been filled with 255.
    EXPECT_EQ(rgba[i * 4], grey[i]);
    EXPECT_EQ(rgba[i * 4 + 3], 255);
  }
}

TEST_F(PNGCodecTest, EncodesRawRGBAOfEitherLayoutAndRowOrder) {
  std::vector<uint8_t> straight = samplePixels();
  Ref<CGImage> reference = CGImage::createWithRGBA(straight.data(), 4, 3, 16, AlphaLayout::straight);
  std::vector<uint8_t> premultiplied = reference->pixelBytes();
  std::vector<uint8_t> bottomFirst;
  // Copies the 16-byte rows from the last to the first, imitating a buffer whose first row is the
  // bottom of the picture.
  for (int y = 2; y >= 0; --y) bottomFirst.insert(bottomFirst.end(), &premultiplied[y * 16], &premultiplied[y * 16 + 16]);

  struct Case {
    const std::vector<uint8_t>* pixels;
    AlphaLayout layout;
    RowOrder order;
  } cases[] = {{&straight, AlphaLayout::straight, RowOrder::topFirst},
               {&premultiplied, AlphaLayout::premultiplied, RowOrder::topFirst},
               {&bottomFirst, AlphaLayout::premultiplied, RowOrder::bottomFirst}};
  for (const Case& c : cases) {
    std::string file = path("raw.png");
    ASSERT_TRUE(PNGCodec::writeRGBAFile(file, c.pixels->data(), 4, 3, 16, c.layout, c.order));
    Ref<CGImage> decoded = PNGCodec::decodeFile(file);
    ASSERT_TRUE(decoded);
    // All three cases describe the same picture, so one expected result serves for each layout and
    // row order.
    EXPECT_EQ(decoded->pixelBytes(), premultiplied);
  }
  // Four pixels need 16 bytes, so a 15-byte stride is refused.
  EXPECT_TRUE(PNGCodec::encodeRGBA(straight.data(), 4, 3, 15, AlphaLayout::straight).empty());
}

TEST_F(PNGCodecTest, DecodesWhatAnOutsideEncoderWritesInEveryPixelFormat) {
  // Left half red, right half half-transparent blue: written by us, converted by ffmpeg.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) rgba.insert(rgba.end(), x < 4 ? std::initializer_list<uint8_t>{255, 0, 0, 255}
                                                               : std::initializer_list<uint8_t>{0, 0, 255, 128});
  ASSERT_TRUE(PNGCodec::writeRGBAFile(path("source.png"), rgba.data(), 8, 4, 32, AlphaLayout::straight));
  // The flags say what should survive the conversion: rgb24 loses alpha, gray loses both, and ya8
  // keeps alpha but no colour. The palette file is expected to come back opaque.
  struct Case {
    const char* pixelFormat;
    bool keepsColour, keepsAlpha;
  } cases[] = {{"rgba", true, true}, {"rgb24", true, false}, {"gray", false, false},
               {"ya8", false, true}, {"rgba64be", true, true}, {"pal8", true, false}};
  for (const Case& c : cases) {
    std::string out = path(std::string(c.pixelFormat) + ".png");
    std::string command = "ffmpeg -nostdin -v error -y -i '" + path("source.png") + "' -pix_fmt " + c.pixelFormat +
                          " '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg is installed by scripts/install-deps: " << command;
    Ref<CGImage> decoded = PNGCodec::decodeFile(out);
    ASSERT_TRUE(decoded) << c.pixelFormat;
    EXPECT_EQ(decoded->width(), 8);
    EXPECT_EQ(decoded->height(), 4);
    std::vector<uint8_t> left = {0, 0, 0, 0}, right = left;
    std::vector<uint8_t> bytes = decoded->rgbaBytes(AlphaLayout::straight);
    // Takes pixel 1 of the first row, bytes 4 to 7, from the left half, and below it pixel 6,
    // bytes 24 to 27, from the right. Neither touches the colour boundary at x = 4.
    std::copy(&bytes[4], &bytes[8], left.begin());
    std::copy(&bytes[6 * 4], &bytes[7 * 4], right.begin());
    EXPECT_EQ(left[3], 255) << c.pixelFormat;
    // Where the format has no alpha, the decoder must supply 255; otherwise the original 128 may
    // be off by one after conversion.
    EXPECT_NEAR(right[3], c.keepsAlpha ? 128 : 255, 1) << c.pixelFormat;
    if (c.keepsColour) {
      EXPECT_NEAR(left[0], 255, 4) << c.pixelFormat;  // a palette may round
      EXPECT_NEAR(right[2], 255, 4) << c.pixelFormat;
      EXPECT_NEAR(right[0], 0, 4) << c.pixelFormat;
    } else {
      // In a grey result the channels agree, so red equal to blue shows that no colour was
      // invented.
      EXPECT_EQ(left[0], left[2]) << c.pixelFormat;
      EXPECT_GT(left[0], right[0]) << c.pixelFormat;  // red is the lighter grey
    }
  }
}

TEST_F(PNGCodecTest, RefusesDamagedAndForeignData) {
  std::vector<uint8_t> straight = samplePixels();
  std::vector<uint8_t> png = PNGCodec::encodeRGBA(straight.data(), 4, 3, 16, AlphaLayout::straight);
  ASSERT_FALSE(png.empty());
  EXPECT_FALSE(PNGCodec::decode(png.data(), png.size() / 2));
  std::vector<uint8_t> corrupt = png;
  // XOR with 0xff changes the byte whatever its value, so the copy is certain to differ from the
  // valid file.
  corrupt[corrupt.size() / 2] ^= 0xff;
  EXPECT_FALSE(PNGCodec::decode(corrupt.data(), corrupt.size()));
  const uint8_t text[] = "not a picture at all";
  EXPECT_FALSE(PNGCodec::decode(text, sizeof text));
  // readImageFile gives nullopt for a missing file, which decodeFile passes on as a null image.
  EXPECT_FALSE(PNGCodec::decodeFile(path("missing.png")));
}

}  // namespace

namespace {

// The reader's premultiplied rows, placed in a wider, taller buffer, hold what decoding the file
// and drawing it into a bitmap of that size gives: the two ways textures have been made.
TEST(PNGReader, PremultipliedRowsMatchTheDecodedImageDrawnIntoABitmap) {
  std::vector<uint8_t> straight;
  // The 256 pixels fill 32 × 8 exactly, one for each alpha value. Colours wrap at 256: at alpha
  // 100, red is 700 - 512 = 188.
  for (int alpha = 0; alpha < 256; ++alpha) {
    straight.insert(straight.end(), {uint8_t(alpha * 7), uint8_t(255 - alpha), uint8_t(alpha * 3 + 11), uint8_t(alpha)});
  }
  const int width = 32, height = 8, canvasWidth = 64, canvasHeight = 16;
  std::vector<uint8_t> file = PNGCodec::encodeRGBA(straight.data(), width, height, size_t(width) * 4, AlphaLayout::straight);
  ASSERT_FALSE(file.empty());

  PNGReader reader(file.data(), file.size());
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(reader.width(), width);
  EXPECT_EQ(reader.height(), height);
  // Cleared first because the reader leaves the padding alone, and the final comparison includes
  // it.
  std::vector<uint8_t> read(size_t(canvasWidth) * canvasHeight * 4, 0);
  ASSERT_TRUE(reader.readRGBA(read.data(), size_t(canvasWidth) * 4, AlphaLayout::premultiplied));
  // The first read cleared ok_, so the repeat fails before reaching libpng.
  EXPECT_FALSE(reader.readRGBA(read.data(), size_t(canvasWidth) * 4, AlphaLayout::premultiplied)) << "once only";

  Ref<CGImage> decoded = PNGCodec::decode(file.data(), file.size());
  ASSERT_TRUE(decoded);
  auto bitmap = CGContext::createBitmap(canvasWidth, canvasHeight, CGColorModel::rgba);
  // The context counts y from the bottom, so an offset of 16 - 8 = 8 puts the picture in the top
  // rows, where the reader placed its own.
  bitmap->drawImage(CGRectMake(0, float(canvasHeight - height), float(width), float(height)), *decoded);
  EXPECT_EQ(read, bitmap->pixelBytes());
}

TEST(PNGReader, RefusesWhatIsNoPNGAndNarrowRows) {
  // Ten bytes pass the minimum length of eight, so it is the signature comparison that refuses
  // them.
  const uint8_t notPNG[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_FALSE(PNGReader(notPNG, sizeof notPNG).ok());
  std::vector<uint8_t> rgba(16, 255);
  std::vector<uint8_t> file = PNGCodec::encodeRGBA(rgba.data(), 2, 2, 8, AlphaLayout::straight);
  PNGReader reader(file.data(), file.size());
  ASSERT_TRUE(reader.ok());
  std::vector<uint8_t> out(64);
  // Two pixels need 8 bytes per row. The buffer is large enough, so only the stride of 7 can cause
  // the refusal.
  EXPECT_FALSE(reader.readRGBA(out.data(), 7, AlphaLayout::straight));
}

}  // namespace
