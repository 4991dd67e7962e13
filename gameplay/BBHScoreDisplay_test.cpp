// The score display: glyph rows of numbers, the atlas, the bob, and rows drawn on the headless
// context, upright and flipped.

#include "gameplay/BBHScoreDisplay.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/FileData.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/runtime/CallSite.h"
#include "scene/BBHResourceLocator.h"
#include "scene/testing/RendererFixture.h"

namespace {

using Glyphs = std::vector<int32_t>;
// The named codes come from number_glyphs, while digits stand for themselves, so {1, kSep, 0, 0,
// 0} in a table below reads as one thousand.
constexpr int32_t kSep = number_glyphs::kSeparator, kMinus = number_glyphs::kMinus, kTimes = number_glyphs::kTimes;
// The suffix letters continue the numbering after the 13 cells of the atlas's first column. Code
// 13 is therefore row 0 of the second column and code 18 is row 5, the six cells the atlas test
// expects to find inked there.
constexpr int32_t kS = 13, kT = 14, kN = 15, kD = 16, kR = 17, kH = 18;

// Separators are counted from the right, and a minus is not counted as a digit. Zero gives an
// empty row, so with the suffix on only the times sign is left.
TEST(NumberGlyphs, RowsOfNumbers) {
  const struct {
    int32_t number;
    bool xSuffix;
    Glyphs glyphs;
  } cases[] = {
      {0, false, {}},
      {0, true, {kTimes}},
      {7, false, {7}},
      {4, true, {4, kTimes}},
      {999, false, {9, 9, 9}},
      {1000, false, {1, kSep, 0, 0, 0}},
      {1234567, false, {1, kSep, 2, 3, 4, kSep, 5, 6, 7}},
      {-45, false, {kMinus, 4, 5}},
      {-1000, false, {kMinus, 1, kSep, 0, 0, 0}},
      {INT_MAX, false, {2, kSep, 1, 4, 7, kSep, 4, 8, 3, kSep, 6, 4, 7}},
      // The most negative score has a magnitude of its own, one past INT_MAX.
      {INT_MIN, false, {kMinus, 2, kSep, 1, 4, 7, kSep, 4, 8, 3, kSep, 6, 4, 8}},
  };
  for (const auto& c : cases) {
    const auto row = number_glyphs::rowForNumber(c.number, c.xSuffix, false);
    EXPECT_EQ(row.glyphs, c.glyphs) << c.number;
    // The width is in units of the glyph width, not points: a separator advances 0.22 and every
    // other glyph 0.68. For 1234567 that is 7 × 0.68 + 2 × 0.22 = 5.2.
    float width = 0;
    for (const int32_t glyph : c.glyphs) width += glyph == kSep ? 0.22f : 0.68f;
    EXPECT_FLOAT_EQ(row.totalWidth, width) << c.number;
  }
}

// The last digit picks the ending except for 11 to 13, which take "th" in the higher hundreds too:
// 101 ends in "st" but 111 in "th". A negative number goes by its magnitude, so -2 ends like 2.
TEST(NumberGlyphs, OrdinalSuffixes) {
  const struct {
    int32_t number;
    Glyphs suffix;
  } cases[] = {{1, {kS, kT}},    {2, {kN, kD}},    {3, {kR, kD}},     {4, {kT, kH}},     {11, {kT, kH}},
               {12, {kT, kH}},   {13, {kT, kH}},   {21, {kS, kT}},    {22, {kN, kD}},    {23, {kR, kD}},
               {101, {kS, kT}},  {111, {kT, kH}},  {112, {kT, kH}},   {113, {kT, kH}},   {0, {kT, kH}},
               {-2, {kN, kD}}};
  for (const auto& c : cases) {
    const Glyphs glyphs = number_glyphs::rowForNumber(c.number, false, true).glyphs;
    // A row shorter than two glyphs would put end() - 2 before its beginning, so the test stops
    // here instead of reading it.
    ASSERT_GE(glyphs.size(), 2u) << c.number;
    EXPECT_EQ(Glyphs(glyphs.end() - 2, glyphs.end()), c.suffix) << c.number;
  }
  // With both suffixes the "×" comes last.
  EXPECT_EQ(number_glyphs::rowForNumber(3, true, true).glyphs, (Glyphs{3, kR, kD, kTimes}));
}

// Displays here are built from literal settings with no game controller. Drawing tests judge the
// result by the pixels read back from the fixture's context.
class ScoreDisplayTest : public RendererFixture {
 protected:
  Ref<BBHScoreDisplay> display(std::initializer_list<std::pair<Literal, Literal>> entries) {
    return BBHScoreDisplay::scoreDisplayWithGameSettings(nullptr, NSDictionary::dictionaryWithEntries(entries));
  }
  // The frame of one display drawn on black.
  GLFrame draw(BBHScoreDisplay& shown) {
    // With a black background, a pixel with a strong red value can only come from the row, which
    // is what litBox() relies on.
    renderer->setClearColor({0, 0, 0, 255});
    renderer->beginFrame();
    shown.drawWithRenderer(renderer.get());
    renderer->endFrame();
    return context->readPresentedFrame();
  }
  struct Box {
    // The start values describe an empty box: the first lit pixel replaces all four, and maxX
    // stays -1 when nothing was drawn, which callers can test for.
    int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
  };
  static Box litBox(const GLFrame& frame) {
    Box box;
    for (int32_t y = 0; y < frame.height; ++y) {
      for (int32_t x = 0; x < frame.width; ++x) {
        // Half brightness is the limit, so faint edge pixels do not widen the box. The bounds kept
        // are inclusive.
        if (frame.pixel(x, y)[0] < 128) continue;
        box = {std::min(box.minX, x), std::max(box.maxX, x), std::min(box.minY, y), std::max(box.maxY, y)};
      }
    }
    return box;
  }
};

// One display takes a long row, a short one and an empty one in turn, so quads left over from an
// earlier number would show up in the size checks.
TEST_F(ScoreDisplayTest, QuadsFollowTheRowWithTheirAtlasCells) {
  const auto shown = display({{"size", NSArray::arrayWithObjects({20, 24})}, {"generateTexture", true}});
  EXPECT_TRUE(shown->glyphQuads().empty());  // 0 shows nothing
  const struct {
    int32_t number;
    Glyphs glyphs;
  } cases[] = {{1234567, {1, kSep, 2, 3, 4, kSep, 5, 6, 7}}, {-45, {kMinus, 4, 5}}, {0, {}}};
  for (const auto& c : cases) {
    shown->setNumber(c.number);
    EXPECT_EQ(shown->digits(), c.glyphs) << c.number;
    ASSERT_EQ(shown->glyphQuads().size(), c.glyphs.size()) << c.number;
    float cursor = 0;
    for (size_t i = 0; i < c.glyphs.size(); ++i) {
      const BBHQuad& quad = *shown->glyphQuads()[i];
      const int32_t glyph = c.glyphs[i];
      // Quads are a full 20 points wide but advance less, 13.6 for a digit and 4.4 for a
      // separator, so neighbours overlap. Each is centred in its own advance: in 1,234,567 the
      // first digit sits at x 6.8 and the separator after it at 13.6 + 2.2 = 15.8.
      const float advance = (glyph == kSep ? 0.22f : 0.68f) * 20;
      EXPECT_FLOAT_EQ(quad.position().x, cursor + 0.5f * advance) << c.number << " glyph " << i;
      EXPECT_EQ(quad.position().y, 0);
      EXPECT_EQ(quad.size().x, 20);
      EXPECT_EQ(quad.size().y, 24);
      // Vertex 3 is the top left corner, vertex 0 the bottom right one.
      EXPECT_FLOAT_EQ(quad.verts()[3].texcoord.s, 0);
      // All the codes in this table are below 13, so the code is also the row and s runs over the
      // left half of the texture. A digit 4 covers t from 4/13 to 5/13.
      EXPECT_FLOAT_EQ(quad.verts()[3].texcoord.t, float(glyph) / 13) << c.number << " glyph " << i;
      EXPECT_FLOAT_EQ(quad.verts()[0].texcoord.s, 0.5f);
      EXPECT_FLOAT_EQ(quad.verts()[0].texcoord.t, float(glyph + 1) / 13);
      cursor += advance;
    }
    EXPECT_FLOAT_EQ(shown->totalWidth() * 20, cursor) << c.number;
    // Four vertices a glyph: the nine glyphs of 1,234,567 make 36, and an empty row must bring the
    // count back to 0.
    EXPECT_EQ(shown->mesh()->nextFreeVertIndex(), int32_t(4 * c.glyphs.size())) << "one batch of every glyph";
  }
  // The suffix glyphs come from the second column.
  shown->setOrdinalSuffix(true);
  // The row is 2, 1, "s", "t", so the suffix quads are at indexes 2 and 3.
  shown->setNumber(21);
  EXPECT_FLOAT_EQ(shown->glyphQuads()[2]->verts()[3].texcoord.s, 0.5f);
  EXPECT_FLOAT_EQ(shown->glyphQuads()[2]->verts()[3].texcoord.t, 0.0f);  // "s"
  EXPECT_FLOAT_EQ(shown->glyphQuads()[3]->verts()[3].texcoord.t, 1.0f / 13);  // "t"
}

TEST_F(ScoreDisplayTest, TheSameNumberLeavesTheQuadsAlone) {
  const auto shown = display({{"generateTexture", true}});
  shown->setNumber(42);
  // The copy keeps the old quads alive, so a rebuilt row cannot reuse their memory and pass for
  // the same quads.
  const std::vector<Ref<BBHQuad>> before = shown->glyphQuads();
  shown->setNumber(42);
  EXPECT_EQ(shown->glyphQuads(), before);
  shown->setNumber(43);
  EXPECT_NE(shown->glyphQuads(), before);
}

TEST_F(ScoreDisplayTest, ScriptsAndPlayersReachTheDisplayBySelector) {
  const auto shown = display({{"generateTexture", true}, {"xSuffix", true}, {"color", NSArray::arrayWithObjects({1, 0.5, 0})}});
  // The call goes through the selector string, so it also covers the name the method is registered
  // under, which a direct C++ call would not.
  static CallSite<void(int32_t)> setNumber("setNumber:");
  setNumber(shown.get(), 8);
  EXPECT_EQ(shown->number(), 8);
  EXPECT_EQ(shown->digits(), (Glyphs{8, kTimes}));
  // Colour settings run from 0 to 1 and are truncated to bytes: 0.5 × 255 = 127.5 becomes 127. The
  // setting has three components, and the alpha it leaves out comes out opaque.
  const rgba_s colour = shown->glyphQuads()[0]->verts()[0].color;
  EXPECT_EQ(colour.r, 255);
  EXPECT_EQ(colour.g, 127);
  EXPECT_EQ(colour.b, 0);
  EXPECT_EQ(colour.a, 255);
  ASSERT_TRUE(shown->shader());
  EXPECT_EQ(shown->shader()->sortOrder(), 100);
}

// The bob adds the same number of points to both sides instead of scaling them, so a 30 by 20
// glyph changes its proportions while it swells.
TEST_F(ScoreDisplayTest, BobSwellsTheGlyphsForAQuarterSecond) {
  const auto shown = display({{"size", NSArray::arrayWithObjects({30, 20})}, {"generateTexture", true}});
  shown->bob();
  const float dt = 1.0f / 30;
  float bobTime = 0.25f;
  for (int frame = 0; frame < 8; ++frame) {
    shown->updateWithTimeDeltaTime(frame * dt, dt);
    // The swell is taken from the time left before this frame's dt is subtracted. The first update
    // uses the full 0.25 s: cos(2.5) is about -0.80, which gives 6.3 points and a width of 36.3.
    // From there it shrinks every frame, to about 0.05 on the eighth.
    const float swell = (std::cos(10 * bobTime) - 1) * -3.5f;
    EXPECT_NEAR(shown->lsize().x, 30 + swell, 1e-4) << frame;
    EXPECT_NEAR(shown->lsize().y, 20 + swell, 1e-4) << frame;
    EXPECT_LE(swell, 7.0f);
    bobTime -= dt;
  }
  // 0.25 s is 7.5 frames: the eighth update ended the bob.
  shown->updateWithTimeDeltaTime(8 * dt, dt);
  // Compared exactly, since the finished bob must give back the set size with no remainder of the
  // swell.
  EXPECT_EQ(shown->lsize().x, 30);
  EXPECT_EQ(shown->lsize().y, 20);
}

// The atlas is two cells wide and 13 high, so a 20 by 24 glyph gives 40 by 312 pixels.
TEST_F(ScoreDisplayTest, AtlasHasEveryGlyphInItsCell) {
  const Ref<CGImage> atlas = BBHScoreDisplay::createTextureForNumberSize({20, 24});
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->width(), 40);
  EXPECT_EQ(atlas->height(), 13 * 24);
  const std::vector<uint8_t> pixels = atlas->pixelBytes();
  auto inkIn = [&](int column, int row) {
    int ink = 0;
    for (int y = row * 24; y < (row + 1) * 24; ++y) {
      // Pixels are four bytes with alpha last, in rows of 40 pixels. Alpha above half counts as
      // ink, whatever the colour.
      for (int x = column * 20; x < (column + 1) * 20; ++x) ink += pixels[size_t(y * 40 + x) * 4 + 3] > 128;
    }
    return ink;
  };
  for (int row = 0; row < 13; ++row) {
    EXPECT_GT(inkIn(0, row), 4) << "row " << row;
    // The second column holds just the six suffix letters; its other seven cells must stay empty.
    EXPECT_EQ(inkIn(1, row) > 0, row < 6) << "row " << row;
  }
  // "1" is narrower than "0", "-" flatter than either.
  EXPECT_LT(inkIn(0, 1), inkIn(0, 0));
  EXPECT_LT(inkIn(0, 10), inkIn(0, 1));

  // Each side is limited to 1024 pixels separately. Two columns of 600 would be 1200 and become
  // 1024, and 13 rows of 100 would be 1300 and become 1014, which is 13 rows of 78 whole pixels. A
  // side that fits keeps its size: 13 × 50 = 650.
  const struct {
    vec2_s size;
    int width, height;
  } limits[] = {{{600, 100}, 1024, 1014}, {{600, 50}, 1024, 650}, {{10, 200}, 20, 1014}};
  for (const auto& c : limits) {
    const Ref<CGImage> big = BBHScoreDisplay::createTextureForNumberSize(c.size);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width(), c.width);
    EXPECT_EQ(big->height(), c.height);
  }
  EXPECT_FALSE(BBHScoreDisplay::createTextureForNumberSize({0, 20}));
  // NaN needs its own case because each ordered comparison with it is false, so a plain test for a
  // size of zero or less would let it through.
  EXPECT_FALSE(BBHScoreDisplay::createTextureForNumberSize({NAN, 20}));
}

TEST_F(ScoreDisplayTest, AtlasComesFromTheThemeOrTheBundle) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "score-display-atlas";
  std::filesystem::create_directories(folder);
  // Cells of 16 by 16 make a 32 by 208 image, and the shader sizes checked below recognise the
  // file by those numbers.
  const Ref<CGImage> atlas = BBHScoreDisplay::createTextureForNumberSize({16, 16});
  const std::string file = (folder / "numbers.png").string();
  const std::vector<uint8_t> png = PNGCodec::encode(*atlas);
  ASSERT_TRUE(FileData::writeToFile(png.data(), png.size(), file, true));

  // The theme's resources: one file.
  struct ThemeFiles : BBHResourceLocator {
    std::string file;
    Ref<NSString> pathForResource(const Ref<NSString>& name) override {
      // The name asked for differs from the name on disk, so the texture can only be found by
      // going through this locator.
      return name->utf8() == "digits.png" ? NSString::stringWithUTF8String(file) : nullptr;
    }
  } theme;
  theme.file = file;
  // The shared locator is a plain pointer to a local object, so it is set back to null as soon as
  // both displays are made.
  BBHResourceLocator::setShared(&theme);
  const auto themed = display({{"numbersTexture", NSDictionary::dictionaryWithEntries({{"filepath", "digits.png"}})}});
  // The texture setting may be a dictionary with a file path or the bare name; both must load the
  // same file.
  const auto named = display({{"numbersTexture", "digits.png"}});
  BBHResourceLocator::setShared(nullptr);
  for (const auto& shown : {themed, named}) {
    ASSERT_TRUE(shown->shader());
    EXPECT_EQ(shown->shader()->size().x, 32);
  }

  // The old bundle path is kept and put back, because the main bundle is shared by the whole
  // process and other tests look up resources in it.
  const std::string bundlePath = NSBundle::mainBundle() ? NSBundle::mainBundle()->bundlePath() : std::string(".");
  NSBundle::setMainBundlePath(folder.string());
  const auto bundled = display({});
  NSBundle::setMainBundlePath(bundlePath);
  ASSERT_TRUE(bundled->shader());
  EXPECT_EQ(bundled->shader()->size().y, 13 * 16);
  std::filesystem::remove_all(folder);
}

// A flipped row is turned by 180 degrees about its own origin, so it grows to the left. Its origin
// must then lie half a width right of the anchor instead of left.
TEST_F(ScoreDisplayTest, RowIsCentredOnTheAnchorUprightAndFlipped) {
  for (const bool flipped : {false, true}) {
    const auto shown = display({{"position", NSArray::arrayWithObjects({120, 300, 0})},
                                {"size", NSArray::arrayWithObjects({32, 32})},
                                {"generateTexture", true},
                                {"flipped", flipped}});
    shown->setNumber(-1234);
    const vec3_s at = shown->mesh()->position();
    // The row is a minus, four digits and a separator: 5 × 0.68 + 0.22 = 3.62 units, or 115.84
    // points. Half is 57.92, so the mesh sits at x 62.08 upright and 177.92 flipped.
    const float half = 0.5f * shown->totalWidth() * 32;
    EXPECT_FLOAT_EQ(at.x, flipped ? 120 + half : 120 - half) << flipped;
    EXPECT_EQ(shown->mesh()->rot().z, flipped ? 180 : 0);

    const Box box = litBox(draw(*shown));
    ASSERT_GE(box.maxX, 0) << "nothing drawn, flipped " << flipped;
    // Ink does not fill its cells evenly, so the middle of the lit box may be a few pixels off the
    // anchor.
    EXPECT_NEAR((box.minX + box.maxX) / 2.0, 120, 4) << flipped;
    EXPECT_GT(box.maxX - box.minX, int(2 * half) - 24) << flipped;
    // The row stands on the anchor's y, flipped or not.
    EXPECT_GE(box.minY, 300 - 34) << flipped;
    EXPECT_LE(box.maxY, 300 + 2) << flipped;
    // The minus sign is at the reading start: left upright, right when turned.
    const GLFrame frame = draw(*shown);
    auto inkAt = [&](int x0, int x1) {
      int ink = 0;
      for (int y = box.minY; y <= box.maxY; ++y) {
        for (int x = x0; x <= x1; ++x) ink += frame.pixel(x, y)[0] > 128;
      }
      return ink;
    };
    // Both strips are 15 pixel columns wide, less than the 21.76 a glyph advances. One lies on the
    // minus and the other on the last digit, and a flat minus has less ink than any part of a 4
    // that size.
    const int edge = flipped ? box.maxX - 14 : box.minX;
    const int minusInk = inkAt(edge, edge + 14);
    const int otherInk = inkAt(flipped ? box.minX : box.maxX - 14, flipped ? box.minX + 14 : box.maxX);
    EXPECT_LT(minusInk, otherInk) << flipped;
  }
}

}  // namespace
