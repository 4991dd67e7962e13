/*
 * Checks how textures are made, cached, bound and drawn, against a real GL context from the
 * renderer fixture. Test images are red above and blue below, so a flipped or shifted upload shows
 * up as a wrong colour. The mapping tests read the texture matrix back and apply it by hand, while
 * the drawing tests send a quad through a whole renderer frame and read the presented pixels. The
 * texture caches, the loaded names and the memory count are shared by the whole process, so memory
 * is compared as a difference and teardown empties the caches.
 */
#include "scene/BBHTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/foundation/NSLogCapture.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageFile.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"
#include "scene/BBHQuad.h"
#include "scene/BBHRegionTexture.h"
#include "scene/BBHViewSnapshot.h"
#include "scene/testing/RendererFixture.h"

namespace {

namespace fs = std::filesystem;

using Pixel = std::array<uint8_t, 4>;
// Channels are only 0 or 255, which survive 4 bits a channel without loss (255 becomes 15 of 15
// and reads as 255 again), so drawn pixels can be compared exactly in the short layout too.
constexpr Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

// Draws each mesh with one texture bound, as a shader pass would.
class TextureShader : public BBHShader {
 public:
  explicit TextureShader(Ref<BBHTexture> texture) : texture_(std::move(texture)) {}
  void renderMesh(BBHMesh* mesh) override {
    // The texture matrix has to be in place before the mesh draws, and taken back only after it,
    // so the two binds nest around the draw call.
    texture_->bind();
    mesh->applyTransform();
    mesh->bind();
    mesh->draw();
    mesh->unbind();
    mesh->unapplyTransform();
    texture_->unbind();
    // Keeps whatever is drawn next untextured, without relying on what unbind() leaves enabled.
    glDisable(GL_TEXTURE_2D);
  }
  vec2_s size() const override { return texture_->size(); }

 private:
  Ref<BBHTexture> texture_;
};

// Installed while it lives: every view looks like the image.
class SnapshotOf : public BBHViewSnapshot {
 public:
  // The shared slot keeps a plain pointer to this object, so the object has to outlive every
  // snapshot taken through it.
  explicit SnapshotOf(Ref<UIImage> image) : image_(std::move(image)) { BBHViewSnapshot::setShared(this); }
  // Empties the slot instead of restoring an earlier maker, so two of these must not overlap: the
  // end of one would also remove the other.
  ~SnapshotOf() override { BBHViewSnapshot::setShared(nullptr); }
  // The view is ignored, which lets the tests pass a bare NSObject as the view.
  Ref<CGImage> imageFromView(const id&) override { return image_->cgImage(); }

 private:
  Ref<UIImage> image_;
};

// Maps a coordinate as GL does for r = 0 and q = 1. The matrix is stored by columns, so m[0], m[4]
// and m[12] make up the row for s. For an image 100 wide padded to 128, m[0] is 99/128 and m[12]
// is 1/128, and s = 1 gives 100/128.
texcoord_s sampled(texcoord_s coordinate) {
  GLfloat m[16];
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  return {m[0] * coordinate.s + m[4] * coordinate.t + m[12], m[1] * coordinate.s + m[5] * coordinate.t + m[13]};
}

bool textureMatrixIsIdentity() {
  GLfloat m[16];
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  for (int i = 0; i < 16; ++i) {
    // Indices 0, 5, 10 and 15 are the diagonal. The comparison is exact, so a mapping that was
    // undone only approximately fails.
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  }
  return true;
}

class BBHTextureTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    std::string pattern = (fs::temp_directory_path() / "texture-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so the string must be writable
    // and holds the real directory afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override {
    // Cached textures would outlive the test, so they are let go before the base fixture is torn
    // down. The texture matrix is reset as well, since some tests leave it scaled.
    BBHTexture::clearCachedTextures();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    RendererFixture::TearDown();
    fs::remove_all(dir_);
  }

  // An opaque image, red in its top half and blue below.
  Ref<UIImage> image(int width, int height) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The division rounds down, so an odd height gives the extra row to blue: 3 rows are one
        // red and two blue.
        const Pixel& p = y < height / 2 ? kRed : kBlue;
        rgba.insert(rgba.end(), p.begin(), p.end());
      }
    }
    return UIImage::imageWithCGImage(
        CGImage::createWithRGBA(rgba.data(), width, height, size_t(width) * 4, AlphaLayout::straight));
  }

  Ref<NSString> file(const std::string& name, int width, int height) {
    const std::string path = (dir_ / name).string();
    // EXPECT and not ASSERT, because a fatal assertion cannot leave a function that returns a
    // value; after a failed write the path is still returned.
    EXPECT_TRUE(writeImageFile(path, UIImagePNGRepresentation(*image(width, height))));
    return NSString::stringWithUTF8String(path);
  }

  Ref<NSDictionary> settings(const Ref<NSString>& path) {
    return NSDictionary::dictionaryWithEntries({{"filepath", path}});
  }

  fs::path dir_;
};

TEST_F(BBHTextureTest, PaddedTexturesHideThePaddingWhenBound) {
  struct Case {
    int width, height, potWidth, potHeight;
    texcoord_s origin, corner;  // where (0, 0) and (1, 1) sample
  };
  // On a padded texture the mapping runs from one pixel in to the image's far edge, on both axes.
  // A width of 1 therefore has its start and end both at 1/1, and every s samples 1. 257 is one
  // past a power of two and pads to 512, while its height of 2 needs no padding.
  const Case cases[] = {
      {100, 60, 128, 64, {1.0f / 128, 1.0f / 64}, {100.0f / 128, 60.0f / 64}},
      {1, 3, 1, 4, {1.0f, 1.0f / 4}, {1.0f, 3.0f / 4}},
      {257, 2, 512, 2, {1.0f / 512, 1.0f / 2}, {257.0f / 512, 2.0f / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const auto texture = BBHTexture::textureFromCGImage(image(c.width, c.height)->cgImage());
    ASSERT_TRUE(texture->texture());
    EXPECT_EQ(texture->texture()->potWidth, c.potWidth);
    EXPECT_EQ(texture->texture()->potHeight, c.potHeight);
    EXPECT_EQ(texture->size().x, float(c.width));
    EXPECT_EQ(texture->description(), "<BBHTexture: size = " + std::to_string(c.width) + ", " +
                                          std::to_string(c.height) + " >");
    texture->bind();
    const texcoord_s origin = sampled({0, 0}), corner = sampled({1, 1});
    EXPECT_FLOAT_EQ(origin.s, c.origin.s);
    EXPECT_FLOAT_EQ(origin.t, c.origin.t);
    EXPECT_FLOAT_EQ(corner.s, c.corner.s);
    EXPECT_FLOAT_EQ(corner.t, c.corner.t);
    texture->unbind();
    EXPECT_TRUE(textureMatrixIsIdentity());
    // The texture matrix can only be changed with GL_TEXTURE as the matrix mode, so this checks
    // that the mode is back at GL_MODELVIEW for the code that follows.
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
  }
  // GL holds an error until it is read, so one check after the loop covers all the cases.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BBHTextureTest, UnpaddedTextureLeavesTheTextureMatrixAlone) {
  const auto texture = BBHTexture::textureFromCGImage(image(64, 64)->cgImage());
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // A recognisable matrix: if bind() loaded anything of its own for the 64 x 64 image, which has
  // no padding, the 2 and 3 read below would be lost.
  glScalef(2, 3, 1);
  glMatrixMode(GL_MODELVIEW);
  texture->bind();
  EXPECT_FLOAT_EQ(sampled({1, 1}).s, 2);
  EXPECT_FLOAT_EQ(sampled({1, 1}).t, 3);
  texture->unbind();
  EXPECT_FLOAT_EQ(sampled({1, 1}).s, 2);
}

TEST_F(BBHTextureTest, RegionCoversExactlyItsPixelsAndIsTakenBackOnUnbind) {
  const auto atlas = BBHTexture::textureFromCGImage(image(128, 64)->cgImage());
  // Pixels 32 to 64 of 128 become s 0.25 to 0.5, and rows 0 to 32 of 64 become t 0 to 0.5, without
  // the one-pixel inset of a padded texture.
  const auto region = atlas->textureForRegion(CGRectMake(32, 0, 32, 32));
  EXPECT_EQ(region->width(), 32);
  EXPECT_EQ(region->height(), 32);
  EXPECT_EQ(region->size().x, 128);
  // The atlas and the region each count once on the record they share.
  EXPECT_EQ(region->texture()->refCount, 2);
  region->bind();
  EXPECT_FLOAT_EQ(sampled({0, 0}).s, 0.25f);
  EXPECT_FLOAT_EQ(sampled({0, 0}).t, 0);
  EXPECT_FLOAT_EQ(sampled({1, 1}).s, 0.5f);
  EXPECT_FLOAT_EQ(sampled({1, 1}).t, 0.5f);
  // The atlas is unpadded, yet the region's mapping must not stay for the next texture.
  region->unbind();
  EXPECT_TRUE(textureMatrixIsIdentity());
}

TEST_F(BBHTextureTest, UploadPutsTheImageTopLeftInEachLayout) {
  struct Case {
    const char* layout;
    std::function<Ref<BBHTexture>()> make;
  };
  const Case cases[] = {
      {"file, RGBA bytes", [&] { return BBHTexture::textureFromFilePixelFormat(file("bytes.png", 100, 60), GL_UNSIGNED_BYTE); }},
      {"file, 4-4-4-4 shorts",
       [&] { return BBHTexture::textureFromFilePixelFormat(file("shorts.png", 100, 60), GL_UNSIGNED_SHORT_4_4_4_4); }},
      {"image without alpha", [&] { return BBHTexture::createWithCGImageOptions(image(100, 60)->cgImage(), 0); }},
      {"view snapshot", [&] { return BBHTexture::createWithContentsOfView(id(makeRef<NSObject>())); }},
  };
  // The makers above run only inside the loop, so installing the snapshot here is early enough for
  // the last case.
  SnapshotOf snapshot(image(100, 60));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto texture = c.make();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->size().x, 100);
    // Centred on (160, 240), the quad covers x 110 to 210 and y 210 to 270, with red meeting blue
    // at y 240. The four probes below lie two or three pixels inside its corners.
    const auto quad = BBHQuad::quadWithSizePosition(make_vec2(100, 60), make_vec3(160, 240, 0));
    const auto drawing = makeRef<TextureShader>(texture);
    renderer->beginFrame();
    // The quad and the shader go in as plain pointers, so the two locals must stay alive until the
    // frame has ended.
    renderer->submitMeshShader(quad.get(), drawing.get());
    renderer->endFrame();
    const GLFrame frame = context->readPresentedFrame();
    auto at = [&](int x, int y) {
      const uint8_t* p = frame.pixel(x, y);
      return Pixel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(112, 212), kRed);   // top left
    EXPECT_EQ(at(207, 212), kRed);   // top right: the padding is out of reach
    EXPECT_EQ(at(112, 267), kBlue);  // bottom left
    EXPECT_EQ(at(207, 267), kBlue);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BBHTextureTest, ViewWithoutASnapshotMakerGivesAnEmptyTexture) {
  NSLogCapture log;
  // No SnapshotOf is alive here, so the shared slot is null. The maker still answers a texture
  // object, one of size 0, and not nil.
  const auto texture = BBHTexture::createWithContentsOfView(id(makeRef<NSObject>()));
  EXPECT_EQ(texture->size().x, 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"nil texture!"});
}

TEST_F(BBHTextureTest, FileTexturesAreSharedAndCountedByName) {
  const auto path = file("atlas.png", 100, 60);
  const int64_t memoryBefore = BBHTexture::textureMemoryUsed();
  const auto first = BBHTexture::textureWithSettings(settings(path));
  const auto second = BBHTexture::textureWithSettings(settings(path));
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->filepath()->utf8(), path->utf8());
  // Two loads of one path cost a single upload, counted at its padded size: 128 x 64 x 4 = 32768
  // bytes.
  EXPECT_EQ(BBHTexture::textureMemoryUsed() - memoryBefore, 128 * 64 * 4);
  // The same set is asked again after later loads and releases, so the checks below also depend on
  // it being the live set and not a copy.
  const auto names = BBHTexture::loadedTextureFileNames();
  EXPECT_EQ(names->countForObject(id("atlas.png"_ns)), 1u);

  // A region shares the record and the path but is not a second load.
  auto region = BBHTexture::textureWithSettings(NSDictionary::dictionaryWithEntries(
      {{"filepath", path}, {"region", NSArray::arrayWithObjects({0, 0, 10, 10})}}));
  ASSERT_TRUE(dynamic_cast<BBHRegionTexture*>(region.get()));
  // The region is released before the count is read: had it taken the file name out on its way,
  // the count would now be 0.
  region = nullptr;
  EXPECT_EQ(names->countForObject(id("atlas.png"_ns)), 1u);
  // The count is of textures on the record, not of references to a texture, so `first` and
  // `second` together make 1.
  EXPECT_EQ(first->texture()->refCount, 1);

  // Emptying the caches lets go only of what nobody else holds.
  auto other = BBHTexture::textureWithSettings(settings(file("other.png", 64, 64)));
  const GLuint otherName = other->texture()->glName;
  // A weak reference does not keep the texture alive, so it can show that the texture is gone once
  // `other` is dropped.
  const Weak<BBHTexture> weakOther(other.get());
  BBHTexture::clearCachedTextures();
  // The cache has let go, but `other` still holds the texture, so its name must still be counted.
  EXPECT_EQ(names->countForObject(id("other.png"_ns)), 1u);
  const Ref<BBHTexture> kept = first;
  other = nullptr;
  EXPECT_FALSE(weakOther.lock());
  EXPECT_EQ(names->countForObject(id("other.png"_ns)), 0u);
  EXPECT_FALSE(glIsTexture(otherName));
  EXPECT_TRUE(glIsTexture(kept->texture()->glName));
  EXPECT_NE(BBHTexture::textureWithSettings(settings(path)), kept);  // a miss after the clear
}

TEST_F(BBHTextureTest, RegionKeepsTheSharedRecordAlive) {
  auto atlas = BBHTexture::textureFromCGImage(image(128, 64)->cgImage());
  const GLuint name = atlas->texture()->glName;
  // Read while the atlas is alive, so the figure includes its 32768 bytes and the final count must
  // be lower by that much.
  const int64_t memory = BBHTexture::textureMemoryUsed();
  auto region = atlas->textureForRegion(CGRectMake(0, 0, 8, 8));
  atlas = nullptr;
  EXPECT_TRUE(glIsTexture(name));
  // With the atlas gone the region is the only holder of the record, and releasing it must delete
  // the GL texture.
  EXPECT_EQ(region->texture()->refCount, 1);
  region = nullptr;
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(BBHTexture::textureMemoryUsed(), memory - 128 * 64 * 4);
}

TEST_F(BBHTextureTest, FilterSettingsIgnoreCaseAndFallBackToLinear) {
  const auto path = file("filtered.png", 16, 16);
  struct Case {
    const char* mag;
    const char* min;
    GLenum expectedMag, expectedMin;
  };
  // The rows share one path and so one cached texture, which means each row sets its filters over
  // those of the row before. Row two leaves the min filter at nearest, and the unknown name in row
  // three has to turn it back to linear.
  const Case cases[] = {
      {"NEAREST", "nEaReSt", GL_NEAREST, GL_NEAREST},
      {"Linear", "nearest", GL_LINEAR, GL_NEAREST},
      {"bilinear", "point", GL_LINEAR, GL_LINEAR},
      {nullptr, nullptr, GL_LINEAR, GL_LINEAR},  // the last settings decide, even without filters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mag ? c.mag : "none"));
    const auto entries = NSMutableDictionary::dictionary();
    entries->setObjectForKey(id(path), id("filepath"_ns));
    if (c.mag) entries->setObjectForKey(id(NSString::stringWithUTF8String(c.mag)), id("mag_filter"_ns));
    if (c.min) entries->setObjectForKey(id(NSString::stringWithUTF8String(c.min)), id("min_filter"_ns));
    const auto texture = BBHTexture::textureWithSettings(entries);
    // The filter setters only store their value, so GL is asked after bind(), while this texture
    // is the current one.
    texture->bind();
    GLint mag = 0, min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(GLenum(mag), c.expectedMag);
    EXPECT_EQ(GLenum(min), c.expectedMin);
    texture->unbind();
  }
}

TEST_F(BBHTextureTest, UnreadableFileIsLoggedAndNotCached) {
  const auto path = NSString::stringWithUTF8String((dir_ / "missing.png").string());
  NSLogCapture log;
  EXPECT_FALSE(BBHTexture::textureWithSettings(settings(path)));
  EXPECT_FALSE(BBHTexture::textureFromFilePixelFormat(path, GL_UNSIGNED_BYTE));
  // Two lines for two calls show that the second call tried the file again and did not find a
  // remembered failure.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"ERROR loading: " + path->utf8(), "ERROR loading: " + path->utf8()}));
  EXPECT_EQ(BBHTexture::loadedTextureFileNames()->countForObject(id("missing.png"_ns)), 0u);
}

TEST_F(BBHTextureTest, NilImageGivesAnEmptyTexture) {
  NSLogCapture log;
  const auto texture = BBHTexture::textureFromCGImage(nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"nil texture!"});
  EXPECT_EQ(texture->size().x, 0);
  EXPECT_EQ(texture->size().y, 0);
  // Binding must also work on a texture without an image, and must leave the matrix as it was.
  texture->bind();
  texture->unbind();
  EXPECT_TRUE(textureMatrixIsIdentity());
}

// 8193 x 4097 is inside the bitmap limit, but pads to 16384 x 8192, which is not.
TEST_F(BBHTextureTest, ImageThatPadsPastTheBitmapLimitIsRefused) {
  // One pixel past 8192 and past 4096 doubles both sides, so the padded bitmap would need
  // 134217728 pixels where the image itself has 33566721.
  const auto picture = UIImage::imageWithCGImage(CGContext::createBitmap(8193, 4097, CGColorModel::rgba)->createImage());
  ASSERT_TRUE(picture);
  const std::string refusal = "texture refused: 8193 x 4097 pads to 16384 x 8192, larger than a bitmap may be";
  const int64_t memoryBefore = BBHTexture::textureMemoryUsed();
  SnapshotOf snapshot(picture);
  const std::pair<const char*, std::function<Ref<BBHTexture>()>> makers[] = {
      {"image object", [&] { return BBHTexture::textureFromImage(picture); }},
      {"platform image", [&] { return BBHTexture::textureFromCGImage(picture->cgImage()); }},
      {"view snapshot", [&] { return BBHTexture::createWithContentsOfView(id(makeRef<NSObject>())); }},
  };
  for (const auto& [source, make] : makers) {
    SCOPED_TRACE(source);
    // A new capture for each maker, so that each has to log the refusal exactly once by itself.
    NSLogCapture log;
    EXPECT_FALSE(make());
    EXPECT_EQ(log.lines(), std::vector<std::string>{refusal});
  }
  NSLogCapture log;
  EXPECT_FALSE(BBHTexture::textureFromImage(picture)) << "a refusal is not cached";
  // A second refusal line shows that the image was tried again.
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(BBHTexture::textureMemoryUsed(), memoryBefore);
}

TEST_F(BBHTextureTest, ScriptsReachTheTextureMakersByName) {
  NSObject* cls = NSClassFromString("BBHTexture");
  ASSERT_TRUE(cls);
  const auto path = file("made.png", 8, 4);
  // The makers are found at run time by these strings, so a changed selector compiles but fails
  // here.
  static CallSite<Ref<BBHTexture>(Ref<NSString>, GLenum)> fromFile("textureFromFile:pixelFormat:");
  static CallSite<Ref<BBHTexture>(Ref<UIImage>)> fromImage("textureFromImage:");
  static CallSite<Ref<BBHTexture>(Ref<CGImage>)> fromCGImage("textureFromCGImage:");
  static CallSite<Ref<BBHTexture>(Ref<NSString>, Ref<UIFont>)> fromString("textureFromString:font:");
  const auto picture = image(16, 2);
  // Comparing by identity works because files and image objects are cached: the call by name and
  // the direct call must meet in the same texture. The CGImage and text makers are checked by size
  // instead.
  EXPECT_EQ(fromFile(cls, path, GLenum(GL_UNSIGNED_BYTE)), BBHTexture::textureFromFilePixelFormat(path, GL_UNSIGNED_BYTE));
  EXPECT_EQ(fromImage(cls, picture), BBHTexture::textureFromImage(picture));
  const auto made = fromCGImage(cls, picture->cgImage());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->size().x, 16);
  const auto text = fromString(cls, "Go"_ns, UIFont::fontWithNameSize("HelveticaNeue", 16));
  ASSERT_TRUE(text);
  EXPECT_GT(text->size().x, 0);
}

TEST_F(BBHTextureTest, ImageTexturesAreCachedByIdentity) {
  // The twin has equal pixels but is another object, so it must get a texture of its own.
  const auto picture = image(8, 8), twin = image(8, 8);
  const auto texture = BBHTexture::textureFromImage(picture);
  EXPECT_EQ(BBHTexture::textureFromImage(picture), texture);
  EXPECT_NE(BBHTexture::textureFromImage(twin), texture);
  EXPECT_EQ(texture->size().x, 8);
}

TEST_F(BBHTextureTest, TextTextureTakesTheMeasuredSizeAndDrawsWhiteOnBlack) {
  const auto font = UIFont::fontWithNameSize("HelveticaNeue", 16);
  const auto text = "Hello, World 1234"_ns;
  const CGSize measured = UIStringDrawing::sizeWithFont(text->utf8(), *font);
  // Pins the font's measurements first, since the padded size and the pixel area scanned below are
  // worked out from 127 x 18.
  ASSERT_EQ(measured, CGSizeMake(127, 18));
  const auto texture = BBHTexture::textureFromStringFont(text, font);
  EXPECT_EQ(texture->size().x, 127);
  EXPECT_EQ(texture->size().y, 18);
  EXPECT_EQ(texture->texture()->potWidth, 128);
  EXPECT_EQ(texture->texture()->potHeight, 32);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // Luminance modulates the white quad: glyphs come out bright grey, the gaps between them black.
  const auto quad = BBHQuad::quadWithSizePosition(make_vec2(127, 18), make_vec3(160, 240, 0));
  const auto drawing = makeRef<TextureShader>(texture);
  renderer->beginFrame();
  renderer->submitMeshShader(quad.get(), drawing.get());
  renderer->endFrame();
  const GLFrame frame = context->readPresentedFrame();
  int bright = 0, dark = 0;
  // The quad covers about x 97 to 223 and y 231 to 249, and the scan stays just inside it: 17 rows
  // of 124 pixels, 2108 in all.
  for (int y = 232; y < 249; ++y) {
    for (int x = 98; x < 222; ++x) {
      const uint8_t* p = frame.pixel(x, y);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
      // Values from 20 to 200, as on the soft edges of glyphs, count as neither bright nor dark.
      if (p[0] > 200) ++bright;
      if (p[0] < 20) ++dark;
    }
  }
  EXPECT_GT(bright, 100);
  EXPECT_GT(dark, 1000);
}

TEST_F(BBHTextureTest, LeakReportFindsTheLoadedNamesByClassName) {
  const auto texture = BBHTexture::textureWithSettings(settings(file("leak.png", 4, 4)));
  NSObject* textureClass = NSClassFromString("BBHTexture");
  ASSERT_TRUE(textureClass);
  // The class and the method are both looked up by string, so renaming either one breaks this path
  // without a compile error.
  const auto names = castRef<NSCountedSet>(textureClass->performSelector(Selector("loadedTextureFileNames")));
  ASSERT_TRUE(names);
  EXPECT_EQ(names->countForObject(id("leak.png"_ns)), 1u);
}

}  // namespace
