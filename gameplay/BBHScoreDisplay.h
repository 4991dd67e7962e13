#pragma once
// The heads-up number: an integer drawn as a row of glyph quads from a glyph atlas, with
// thousands separators, an optional minus sign, "×" and English ordinal suffix, centred on the
// entity's x (its y is the bottom of the row). The row is one batched mesh, rebuilt only when the
// number changes. A flipped display is turned by 180° for the player at the other end.
//
// Atlas: two columns of 13 equal cells. Column 0: "0"-"9", "-", ",", "×" (glyphs 0-12); column 1,
// rows 0-5: "s", "t", "n", "d", "r", "h" (glyphs 13-18).
//
//   glyph row · making · number and bob · drawing · properties

#include <cstdint>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/graphics/CGImage.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHMutableMesh.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"
#include "scene/gr_types.h"

// ---- glyph row ----
namespace number_glyphs {
inline constexpr int32_t kMinus = 10;
inline constexpr int32_t kSeparator = 11;
inline constexpr int32_t kTimes = 12;
inline constexpr int32_t kRowsPerColumn = 13;
// Advances in glyph-cell widths.
inline constexpr float kNumberWidth = 0.68f;
inline constexpr float kCommaWidth = 0.22f;

struct Row {
  std::vector<int32_t> glyphs;  // left to right
  float totalWidth = 0;         // in glyph-cell widths
};
// The glyphs of a number; 0 has no digit glyphs at all.
Row rowForNumber(int32_t number, bool xSuffix, bool ordinalSuffix);
float advanceOf(int32_t glyph);
}  // namespace number_glyphs

class BBHScoreDisplay : public BBHGameEntity {
  BOPBOP_CLASS(BBHScoreDisplay, BBHGameEntity)

  static constexpr float kBobDuration = 0.25f;

  // ---- making ----
  // Showing 0 with no glyphs.
  BBHScoreDisplay(const id& gameController, const Ref<NSDictionary>& settings);
  static Ref<BBHScoreDisplay> scoreDisplayWithGameSettings(const id& gameController, const Ref<NSDictionary>& settings);
  // The atlas drawn in the bold system font for glyph cells of the size (height at most 78, width
  // at most 512); nil when the size leaves no pixel.
  static Ref<CGImage> createTextureForNumberSize(vec2_s glyphSize);

  // ---- number and bob ----
  // The same number again leaves the row as it is.
  void setNumber(int32_t number);
  int32_t number() const noexcept { return number_; }
  void bob() noexcept { bobTime_ = kBobDuration; }
  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  // ---- drawing ----
  void drawWithRenderer(BBHRenderer* renderer) override;

  // ---- properties ----
  vec3_s position() const noexcept { return pos(); }
  void setPosition(vec3_s position) noexcept { setPos(position); }
  bool flipped() const noexcept { return flipped_; }
  void setFlipped(bool flipped) noexcept { flipped_ = flipped; }
  bool xSuffix() const noexcept { return xSuffix_; }
  void setXSuffix(bool xSuffix) noexcept { xSuffix_ = xSuffix; }
  bool ordinalSuffix() const noexcept { return ordinalSuffix_; }
  void setOrdinalSuffix(bool ordinalSuffix) noexcept { ordinalSuffix_ = ordinalSuffix; }
  float z() const noexcept { return z_; }
  void setZ(float z) noexcept { z_ = z; }
  float textRot() const noexcept { return textRot_; }
  void setTextRot(float degrees) noexcept { textRot_ = degrees; }
  float textAlpha() const noexcept { return textAlpha_; }
  void setTextAlpha(float alpha) noexcept { textAlpha_ = alpha; }
  rgba_s textColor() const noexcept { return textColor_; }
  const Ref<BBHShader>& shader() const noexcept { return shader_; }
  void setShader(Ref<BBHShader> shader) noexcept { shader_ = std::move(shader); }
  const Ref<BBHMutableMesh>& mesh() const noexcept { return mesh_; }
  vec2_s lsize() const noexcept { return lsize_; }
  float totalWidth() const noexcept { return totalWidth_; }
  const std::vector<int32_t>& digits() const noexcept { return digits_; }
  // One per glyph, left to right, in the mesh's own space.
  const std::vector<Ref<BBHQuad>>& glyphQuads() const noexcept { return glyphQuads_; }

 private:
  void readSettings(const NSDictionary& settings);
  void updateDigitsWithNumber(int32_t number);
  void placeMesh();

  Ref<BBHShader> shader_;
  Ref<BBHMutableMesh> mesh_ = makeRef<BBHMutableMesh>();
  vec2_s lsize_{};
  float z_ = 0;
  float textRot_ = 0;
  float textAlpha_ = 0;
  rgba_s textColor_{255, 255, 255, 255};
  std::vector<int32_t> digits_;
  std::vector<Ref<BBHQuad>> glyphQuads_;
  int32_t number_ = 0;
  bool xSuffix_ = false;
  bool ordinalSuffix_ = false;
  float totalWidth_ = 0;
  float bobTime_ = 0;
  bool flipped_ = false;
};
