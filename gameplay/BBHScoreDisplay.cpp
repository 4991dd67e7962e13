// The score display: glyph row · atlas · making · number and bob · drawing · registration

#include "gameplay/BBHScoreDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/SettingsList.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/SaturatingCast.h"
#include "scene/BBHRenderer.h"
#include "scene/BBHShaderPass.h"
#include "scene/BBHTexture.h"

// ---- glyph row ---------------------------------------------------------------------------------

namespace number_glyphs {
namespace {

// Enough for every 32-bit score: the largest magnitude, 2147483648, has ten digits.
constexpr int32_t kMaximumDigits = 10;

// The suffix of the number's last digit and last two digits: 11, 12 and 13 take "th".
std::pair<int32_t, int32_t> ordinalGlyphs(int64_t magnitude) {
  const int64_t lastDigit = magnitude % 10, lastTwo = magnitude % 100;
  if (lastDigit == 1 && lastTwo != 11) return {13, 14};  // st
  if (lastDigit == 2 && lastTwo != 12) return {15, 16};  // nd
  if (lastDigit == 3 && lastTwo != 13) return {17, 16};  // rd
  // Takes 0 and 4 to 9 as well as the teens: 111 ends in 11 and gets "th", while 121 ends in 21
  // and has already got "st".
  return {14, 18};                                       // th
}

}  // namespace

// Only the comma is narrow; the minus, "×" and the suffix letters advance as far as a digit.
float advanceOf(int32_t glyph) { return glyph == kSeparator ? kCommaWidth : kNumberWidth; }

Row rowForNumber(int32_t number, bool xSuffix, bool ordinalSuffix) {
  // Built right to left. The magnitude is 64-bit, so the most negative score has one as well.
  Row row;
  std::vector<int32_t> reversed;
  const bool negative = number < 0;
  const int64_t magnitude = std::llabs(int64_t(number));
  // Suffixes go in first because the row is reversed at the end. With both on, 3 becomes "3rd×".
  if (xSuffix) reversed.push_back(kTimes);
  if (ordinalSuffix) {
    const auto [first, second] = ordinalGlyphs(magnitude);
    reversed.push_back(second);
    reversed.push_back(first);
  }
  for (int32_t i = 0; i < kMaximumDigits; ++i) {
    // Dropping the last i digits leaves the wanted digit in the ones place: for 1234 the values
    // are 1234, 123, 12 and 1, giving 4, 3, 2 and 1.
    const auto f = i == 0 ? magnitude : static_cast<int64_t>(double(magnitude) / std::pow(10.0, i));
    // Skips leading zeros, and the only digit of 0 too, so 0 with an ordinal suffix is just "th".
    if (f <= 0) continue;
    // Comes after the zero test, so a comma appears only if a digit stands to its left: 999 has
    // none, 1000 becomes "1,000".
    if (i > 0 && i % 3 == 0) reversed.push_back(kSeparator);
    reversed.push_back(static_cast<int32_t>(f % 10));
  }
  if (negative) reversed.push_back(kMinus);
  row.glyphs.assign(reversed.rbegin(), reversed.rend());
  // For "1,234" this is 4 × 0.68 + 0.22 = 2.94 cell widths.
  for (const int32_t glyph : row.glyphs) row.totalWidth += advanceOf(glyph);
  return row;
}

}  // namespace number_glyphs

using namespace number_glyphs;

// ---- atlas -------------------------------------------------------------------------------------

namespace {

constexpr float kMaximumAtlasGlyphHeight = 78;
constexpr float kMaximumAtlasGlyphWidth = 512;
// The order is the glyph numbering: an index here is the glyph itself, and an index in the second
// column is the glyph less 13. Reordering either one means changing the glyph constants and
// ordinalGlyphs too.
constexpr std::string_view kFirstColumn[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", ",", "×"};
constexpr std::string_view kSecondColumn[] = {"s", "t", "n", "d", "r", "h"};

}  // namespace

Ref<CGImage> BBHScoreDisplay::createTextureForNumberSize(vec2_s glyphSize) {
  const float h = std::min(glyphSize.y, kMaximumAtlasGlyphHeight);
  const float w = std::min(glyphSize.x, kMaximumAtlasGlyphWidth);
  const int32_t cellWidth = saturatingCast<int32_t>(w), cellHeight = saturatingCast<int32_t>(h);
  if (cellWidth <= 0 || cellHeight <= 0) return nullptr;
  // A top-left origin keeps the glyphs upright with "0" in the top row, as the texture uploads it.
  const auto context = CGContext::createBitmap(2 * cellWidth, kRowsPerColumn * cellHeight, CGColorModel::rgba, CGOrigin::topLeft);
  const Ref<UIFont> font = UIFont::boldSystemFontOfSize(1.1 * h);
  if (!context || !font) return nullptr;
  context->setFillColor(CGColor::grey(1, 1));
  context->setStrokeColor(CGColor::grey(1, 1));
  context->setTextDrawingMode(CGTextDrawingMode::fillStroke);
  // Each glyph's line (a font 1.1 times the cell is taller than the cell) is centred on its own
  // cell and clipped to it, so that no glyph reaches into the cell above or below, where a
  // display would show it under or over its neighbour, and the comma keeps its tail.
  const CGFloat lineHeight = UIStringDrawing::sizeWithFont("0", *font).height;
  auto drawGlyph = [&](std::string_view text, float x, int32_t row) {
    const CGRect cell = CGRectMake(x, float(row) * h, w, h);
    const CGRect line = CGRectMake(x, cell.origin.y + 0.5 * (h - lineHeight), w, lineHeight);
    // Clips only ever shrink, so without the save and restore the second glyph would be clipped to
    // the first one's cell as well and vanish.
    context->saveGState();
    context->clipToRect(cell);
    UIStringDrawing::drawInRect(*context, text, line, *font, UILineBreakMode::clip, UITextAlignment::center);
    context->restoreGState();
  };
  for (int32_t row = 0; row < kRowsPerColumn; ++row) {
    drawGlyph(kFirstColumn[row], 0, row);
    // The second column has six glyphs; its cells in rows 6 to 12 stay empty.
    if (size_t(row) < std::size(kSecondColumn)) drawGlyph(kSecondColumn[row], w, row);
  }
  return context->createImage();
}

// ---- making ------------------------------------------------------------------------------------

namespace {

constexpr vec3_s kDefaultPosition{160, 40, 0};
constexpr vec2_s kDefaultGlyphSize{32, 32};
constexpr int32_t kSortOrder = 100;

// A generated atlas takes precedence over a described texture, and that over the bundled "numbers"
// image. Null means no source was found, and the display then gets no shader.
Ref<BBHTexture> atlasTexture(const NSDictionary& settings, vec2_s glyphSize) {
  if (settingsBool(&settings, "generateTexture")) {
    return BBHTexture::createWithCGImageOptions(BBHScoreDisplay::createTextureForNumberSize(glyphSize), BBHTexture::kRGBABytes);
  }
  if (id description = settings.objectForKey("numbersTexture")) {
    return BBHTexture::textureWithSettings(BBHShaderPass::textureInfoFromObject(description));
  }
  const Ref<NSBundle> bundle = NSBundle::mainBundle();
  const Ref<NSString> path = bundle ? bundle->pathForResourceOfType("numbers", "png") : nullptr;
  return path ? BBHTexture::createWithContentsOfFileOptions(path, BBHTexture::kRGBABytes) : nullptr;
}

}  // namespace

BBHScoreDisplay::BBHScoreDisplay(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(gameController, settings) {
  // Defaults come before the settings, so a key that is absent leaves them standing.
  setPos(kDefaultPosition);
  setSize(kDefaultGlyphSize);
  setAlpha(1.0f);
  if (settings) readSettings(*settings);
  // Must follow the settings, which may change the size, and precede the first row, whose
  // placement reads it.
  lsize_ = size();
  // Called directly, since setNumber would take 0 for the number already shown and do nothing.
  updateDigitsWithNumber(0);
}

void BBHScoreDisplay::readSettings(const NSDictionary& settings) {
  if (id value = settings.objectForKey("position")) setPos(vec3_from_array(value));
  if (id value = settings.objectForKey("size")) setSize(vec2_from_array(value));
  if (id value = settings.objectForKey("color")) textColor_ = color_from_array(value);
  flipped_ = settingsBool(&settings, "flipped");
  if (const auto alpha = settingsNumber(&settings, "alpha")) setAlpha(alpha->floatValue());
  if (const auto degrees = settingsNumber(&settings, "textRot")) textRot_ = degrees->floatValue();
  xSuffix_ = settingsBool(&settings, "xSuffix");
  ordinalSuffix_ = settingsBool(&settings, "ordinalSuffix");
  // Read after the size, because a generated atlas is drawn for cells of that size.
  if (const Ref<BBHTexture> atlas = atlasTexture(settings, size())) {
    shader_ = BBHShader::simpleShaderWithTexture(atlas);
    shader_->setSortOrder(kSortOrder);
  }
}

Ref<BBHScoreDisplay> BBHScoreDisplay::scoreDisplayWithGameSettings(const id& gameController,
                                                                   const Ref<NSDictionary>& settings) {
  return makeRef<BBHScoreDisplay>(gameController, settings);
}

// ---- number and bob ----------------------------------------------------------------------------

void BBHScoreDisplay::setNumber(int32_t number) {
  // A suffix changed through its setter therefore shows only when a different number arrives.
  if (number != number_) updateDigitsWithNumber(number);
}

void BBHScoreDisplay::updateDigitsWithNumber(int32_t number) {
  number_ = number;
  Row row = rowForNumber(number, xSuffix_, ordinalSuffix_);
  digits_ = std::move(row.glyphs);
  totalWidth_ = row.totalWidth;
  // Needs the new total width, which centres the row.
  placeMesh();
  mesh_->removeAllMeshes();
  glyphQuads_.clear();
  const vec2_s glyphSize = size();
  float cursor = 0;
  for (const int32_t glyph : digits_) {
    const float advance = advanceOf(glyph) * glyphSize.x;
    // The quad is a full cell wide but the cursor moves by the advance only, so neighbours
    // overlap. With cells 32 wide a digit advances 21.76, and the first quad is centred at 10.88.
    auto quad = BBHQuad::quadWithSizePosition(glyphSize, {cursor + 0.5f * advance, 0, 0});
    // The integer division picks the column and the remainder the row: glyph 14 ("t") gives column
    // 1, row 1, so u runs from 0.5 to 1 and v from 1/13 to 2/13.
    const float u = 0.5f * float(glyph / kRowsPerColumn);
    const float v = float(glyph % kRowsPerColumn) / float(kRowsPerColumn);
    const float vEnd = float(glyph % kRowsPerColumn + 1) / float(kRowsPerColumn);
    quad->setTexCoordsTopLeftTopRightBottomLeftBottomRight({u, v}, {u + 0.5f, v}, {u, vEnd}, {u + 0.5f, vEnd});
    quad->setColor(textColor_);
    quad->updateMesh();
    mesh_->addMeshWithOffset(quad.get(), {0, 0, 0});
    // The move comes last because it empties `quad`, which the mesh call above still needs.
    glyphQuads_.push_back(std::move(quad));
    cursor += advance;
  }
}

void BBHScoreDisplay::updateWithTimeDeltaTime(double time, double deltaTime) {
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
  if (bobTime_ > 0) {
    // Equals 3.5 × (1 − cos(10t)), with t counting down from 0.25. The row jumps to about 6.3
    // units larger at once, is about 1.6 larger at t = 0.1 and shrinks smoothly to nothing at 0.
    const float swell = (std::cos(10.0f * bobTime_) - 1.0f) * -3.5f;
    lsize_ = {size().x + swell, size().y + swell};
    bobTime_ -= static_cast<float>(deltaTime);
  } else {
    // Ends the bob at exactly the glyph size, and also picks up a size set since the last update.
    lsize_ = size();
  }
}

// ---- drawing -----------------------------------------------------------------------------------

void BBHScoreDisplay::placeMesh() {
  const vec3_s at = pos();
  const float side = flipped_ ? -1.0f : 1.0f;
  // The mesh origin is the row's starting edge, half a row from the centre. "1,234" in cells 32
  // wide is 94.08 wide, so at x = 160 it starts at 112.96; flipped, it starts at 207.04 and the
  // half turn makes it run back to the left.
  mesh_->setPosition({at.x + side * (-0.5f * totalWidth_ * lsize_.x), at.y - 0.5f * lsize_.y, 0});
  // A display without a glyph size draws nothing; its scale stays finite.
  const vec2_s glyphSize = size();
  // The quads are built at the glyph size, so the bob needs only a scale and no rebuilding: 38.3
  // over 32 is about 1.2.
  mesh_->setScale({glyphSize.x != 0 ? lsize_.x / glyphSize.x : 1.0f, glyphSize.y != 0 ? lsize_.y / glyphSize.y : 1.0f, 1});
  mesh_->setRot({0, 0, 180.0f * float(flipped_) + textRot_});
}

void BBHScoreDisplay::drawWithRenderer(BBHRenderer* renderer) {
  BBHGameEntity::drawWithRenderer(renderer);
  // Without an atlas there is no shader, and the number is still kept up to date but not drawn.
  if (!shader_ || !renderer) return;
  // Repeated for each draw, because position, flip, rotation and bob change without a new number.
  placeMesh();
  renderer->submitMeshShader(mesh_.get(), shader_.get());
}

// ---- registration ------------------------------------------------------------------------------

BOPBOP_REGISTER(BBHScoreDisplay) {
  using D = BBHScoreDisplay;
  // Themes that come with downloaded songs show numbers too.
  cls.scriptable();
  cls.classMethod<&D::scoreDisplayWithGameSettings>("scoreDisplayWithGame:settings:");
  cls.method<&D::setNumber>("setNumber:");
  cls.method<&D::number>("number");
  cls.method<&D::bob>("bob");
  // The setters for position, flip and rotation only store a value; the next draw applies it.
  cls.property<&D::position, &D::setPosition>("position");
  cls.property<&D::flipped, &D::setFlipped>("flipped");
  cls.property<&D::xSuffix, &D::setXSuffix>("xSuffix");
  cls.property<&D::ordinalSuffix, &D::setOrdinalSuffix>("ordinalSuffix");
  cls.property<&D::z, &D::setZ>("z");
  cls.property<&D::textRot, &D::setTextRot>("textRot");
  cls.property<&D::textAlpha, &D::setTextAlpha>("textAlpha");
  // A replacement shader's texture must keep the atlas layout, since the quads' texture
  // coordinates are computed from it; null stops the drawing.
  cls.property<&D::shader, &D::setShader>("shader");
}
