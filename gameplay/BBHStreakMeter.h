#pragma once
// A horizontal bar whose length shows a streak as a portion of a maximum: a left cap, a stretched
// middle and a right cap, 10 points high, from a texture whose top half is the bright bar and
// bottom half the dim one (its thirds left to right: left cap, middle, right cap). The bar starts
// at the entity's x and grows to the right.

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHMesh.h"
#include "scene/BBHShader.h"

class BBHStreakMeter : public BBHGameEntity {
  BOPBOP_CLASS(BBHStreakMeter, BBHGameEntity)

  static constexpr int32_t kCapWidth = 4;
  static constexpr float kBarHeight = 10;

  // At portion 0.
  BBHStreakMeter(const id& gameController, const Ref<NSDictionary>& settings);

  // maxWidth × portion, truncated.
  void setPortionSize(float portion);
  // Rebuilds the bar with a middle of that many points.
  void setWidth(int32_t width);
  void drawWithRenderer(BBHRenderer* renderer) override;

  bool bright() const noexcept { return bright_; }
  void setBright(bool bright) noexcept { bright_ = bright; }
  const Ref<BBHShader>& shader() const noexcept { return shader_; }
  void setShader(Ref<BBHShader> shader) noexcept { shader_ = std::move(shader); }
  const Ref<BBHMesh>& mesh() const noexcept { return mesh_; }
  int32_t maxWidth() const noexcept { return maxWidth_; }
  // The middle plus the caps, centre to centre.
  int32_t width() const noexcept { return width_; }

 private:
  Ref<BBHShader> shader_;
  Ref<BBHMesh> mesh_ = makeRef<BBHMesh>();
  int32_t maxWidth_ = 25;
  int32_t width_ = 0;
  bool bright_ = false;
};
