#pragma once
// The bonus indication of a player: a quad that rises 30 points a second, grows 20 points a
// second in width and height and fades by fadeOutSpeed a second, leaving once it is transparent.

#include "scene/BBHGameEntity.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"

class BBHBonus : public BBHGameEntity {
  BOPBOP_CLASS(BBHBonus, BBHGameEntity)

  static constexpr float kRiseSpeed = 30;
  static constexpr float kGrowthSpeed = 20;

  // The shader's quad at (160, 220).
  BBHBonus(const id& gameController, const Ref<BBHShader>& shader);
  static Ref<BBHBonus> create(id gameController, Ref<BBHShader> shader);

  void updateWithTimeDeltaTime(double time, double deltaTime) override;
  // The quad alone, whenever the bonus is visible.
  void drawWithRenderer(BBHRenderer* renderer) override;

  const Ref<BBHQuad>& bonusQuad() const noexcept { return bonusQuad_; }
  float fadeOutSpeed() const noexcept { return fadeOutSpeed_; }
  void setFadeOutSpeed(float speed) noexcept { fadeOutSpeed_ = speed; }

 private:
  Ref<BBHQuad> bonusQuad_;
  float fadeOutSpeed_ = 1.0f;
};
