/*
 * Tests the JPEG codec against itself and against ffmpeg, in both directions. The fixture gives
 * each test a fresh temporary directory and runs ffmpeg as a shell command, while quadrantPixels
 * and expectQuadrants supply and check one shared picture. JPEG is lossy, so colours are compared
 * within a tolerance, wider where ffmpeg takes part. The other tests cover orientation tags, grey
 * and translucent sources, and input that has to be refused.
 */
#include "platform/graphics/JPEGCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/graphics/ImageFile.h"
#include "platform/graphics/PNGCodec.h"

namespace {

namespace fs = std::filesystem;

struct Colour {
  int r, g, b;
};

// 32 × 32 in four opaque quadrants.
constexpr Colour kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

std::vector<uint8_t> quadrantPixels() {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Integer division picks the quadrant in reading order: x = 20, y = 5 gives 0 * 2 + 1 = 1,
      // the green one.
      const Colour& c = kQuadrants[(y / 16) * 2 + x / 16];
      rgba.insert(rgba.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
    }
  return rgba;
}

void expectQuadrants(const CGImage& image, int tolerance) {
  // A failed assertion leaves only this helper, not the calling test, but it does so before the
  // fixed 32-pixel indexing below could run past a smaller buffer.
  ASSERT_EQ(image.width(), 32);
  ASSERT_EQ(image.height(), 32);
  std::vector<uint8_t> rgba = image.rgbaBytes(AlphaLayout::straight);
  for (int q = 0; q < 4; ++q) {
    // Samples near each quadrant's centre, away from the edges where compression and shared chroma
    // blur colours. Quadrant 3 is read at (24, 24).
    int x = (q % 2) * 16 + 8, y = (q / 2) * 16 + 8;
    const uint8_t* p = &rgba[(size_t(y) * 32 + x) * 4];
    EXPECT_NEAR(p[0], kQuadrants[q].r, tolerance) << "quadrant " << q;
    EXPECT_NEAR(p[1], kQuadrants[q].g, tolerance) << "quadrant " << q;
    EXPECT_NEAR(p[2], kQuadrants[q].b, tolerance) << "quadrant " << q;
    EXPECT_EQ(p[3], 255);
  }
}

class JPEGCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "jpeg-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern has to be writable and afterwards
    // holds the directory's real name.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void ffmpeg(const std::string& arguments) const {
    // Without -nostdin ffmpeg could wait for terminal input, and -y lets it overwrite an existing
    // output.
    std::string command = "ffmpeg -nostdin -v error -y " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg is installed by scripts/install-deps: " << command;
  }

  fs::path dir_;
};

TEST_F(JPEGCodecTest, DecodesFilesOfAnOutsideEncoder) {
  std::vector<uint8_t> rgba = quadrantPixels();
  ASSERT_TRUE(PNGCodec::writeRGBAFile(path("source.png"), rgba.data(), 32, 32, 128, AlphaLayout::straight));
  // ffmpeg's JPEG encoder writes colour only; our own grey files are checked below.
  for (const char* pixelFormat : {"yuvj444p", "yuvj422p", "yuvj420p"}) {
    // The three formats store chroma at full, half and quarter resolution, so the decoder also has
    // to upsample it.
    std::string out = path(std::string(pixelFormat) + ".jpg");
    ffmpeg("-i '" + path("source.png") + "' -q:v 2 -pix_fmt " + pixelFormat + " '" + out + "'");
    auto bytes = readImageFile(out);
    ASSERT_TRUE(bytes);
    DecodedJPEG decoded = JPEGCodec::decode(bytes->data(), bytes->size());
    ASSERT_TRUE(decoded.image) << pixelFormat;
    EXPECT_EQ(decoded.exifOrientation, 1);
    expectQuadrants(*decoded.image, 16);
  }
}

TEST_F(JPEGCodecTest, OurFilesReadBackHereAndInAnOutsideDecoder) {
  std::vector<uint8_t> rgba = quadrantPixels();
  Ref<CGImage> image = CGImage::createWithRGBA(rgba.data(), 32, 32, 128, AlphaLayout::straight);
  // These become libjpeg qualities 100 and 10, far enough apart for the sizes to differ clearly.
  std::vector<uint8_t> best = JPEGCodec::encode(*image, 1.0f), small = JPEGCodec::encode(*image, 0.1f);
  ASSERT_TRUE(JPEGCodec::isJPEG(best.data(), best.size()));
  EXPECT_LT(small.size(), best.size());
  // Full quality and no second codec allow a tighter tolerance than the ffmpeg comparisons.
  expectQuadrants(*JPEGCodec::decode(best.data(), best.size()).image, 8);

  ASSERT_TRUE(writeImageFile(path("ours.jpg"), best));
  ffmpeg("-i '" + path("ours.jpg") + "' -pix_fmt rgba '" + path("theirs.png") + "'");
  Ref<CGImage> theirs = PNGCodec::decodeFile(path("theirs.png"));
  ASSERT_TRUE(theirs);
  expectQuadrants(*theirs, 12);
}

TEST_F(JPEGCodecTest, OrientationTagRoundTrips) {
  std::vector<uint8_t> rgba = quadrantPixels();
  Ref<CGImage> image = CGImage::createWithRGBA(rgba.data(), 32, 32, 128, AlphaLayout::straight);
  // Orientation 1 takes the path without a tag: encode writes no marker and decode keeps its
  // default. Values 2 to 8 pass through the EXIF writer and parser.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    std::vector<uint8_t> jpeg = JPEGCodec::encode(*image, 0.9f, orientation);
    DecodedJPEG decoded = JPEGCodec::decode(jpeg.data(), jpeg.size());
    ASSERT_TRUE(decoded.image);
    EXPECT_EQ(decoded.exifOrientation, orientation);
  }
}

TEST_F(JPEGCodecTest, GreyImagesEncodeAsGreyAndAlphaIsDropped) {
  const uint8_t grey[16 * 16] = {};
  std::vector<uint8_t> jpeg = JPEGCodec::encode(*CGImage::createWithGrey(grey, 16, 16, 16), 0.9f);
  DecodedJPEG decoded = JPEGCodec::decode(jpeg.data(), jpeg.size());
  ASSERT_TRUE(decoded.image);
  EXPECT_NEAR(decoded.image->rgbaBytes(AlphaLayout::straight)[0], 0, 2);

  // Half-transparent white is written as it is premultiplied: mid grey, opaque.
  std::vector<uint8_t> translucent(8 * 8 * 4, 255);
  // Index 3 is the first alpha byte. Premultiplying 255 by 128 gives (32640 + 127) / 255 = 128,
  // the grey expected below.
  for (size_t i = 3; i < translucent.size(); i += 4) translucent[i] = 128;
  jpeg = JPEGCodec::encode(*CGImage::createWithRGBA(translucent.data(), 8, 8, 32, AlphaLayout::straight), 1.0f);
  std::vector<uint8_t> back = JPEGCodec::decode(jpeg.data(), jpeg.size()).image->rgbaBytes(AlphaLayout::straight);
  EXPECT_NEAR(back[0], 128, 3);
  EXPECT_EQ(back[3], 255);
}

TEST_F(JPEGCodecTest, RefusesDamagedAndForeignData) {
  std::vector<uint8_t> rgba = quadrantPixels();
  std::vector<uint8_t> jpeg = JPEGCodec::encode(*CGImage::createWithRGBA(rgba.data(), 32, 32, 128, AlphaLayout::straight), 0.9f);
  EXPECT_FALSE(JPEGCodec::decode(jpeg.data(), 100).image);  // header cut short
  // Starts with the three bytes isJPEG looks for, so the refusal has to come from libjpeg by way
  // of the error jump.
  const uint8_t text[] = "\xff\xd8\xff not really a JPEG";
  EXPECT_FALSE(JPEGCodec::decode(text, sizeof text).image);
  EXPECT_FALSE(JPEGCodec::decode(nullptr, 0).image);

  // A header claiming 60000 × 60000 pixels is refused before anything that size is allocated.
  std::vector<uint8_t> huge = jpeg;
  for (size_t i = 2; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xff && huge[i + 1] == 0xc0) {
      // After the two marker bytes come a 2-byte length and a 1-byte precision, so height is at i
      // + 5 and width at i + 7, high byte first. 0xea60 is 60000.
      huge[i + 5] = 0xea, huge[i + 6] = 0x60, huge[i + 7] = 0xea, huge[i + 8] = 0x60;
      break;
    }
  // Proves that the frame header was found; otherwise the last check would run on the unchanged
  // file.
  ASSERT_NE(huge, jpeg);
  EXPECT_FALSE(JPEGCodec::decode(huge.data(), huge.size()).image);
}

}  // namespace
