#pragma once
// The sprite a hold note leaves along its tail and the pulse of a held note: it only fades, by
// its alpha rates and at the end of its lifetime, and the note places it once through
// commitToSettings.

#include "scene/BBHSprite.h"

class BBHTapAndHoldParticle : public BBHSprite {
  BOPBOP_CLASS(BBHTapAndHoldParticle, BBHSprite)

  using BBHSprite::BBHSprite;
  static Ref<BBHTapAndHoldParticle> createWithShader(id gameController, Ref<BBHShader> shader, vec3_s position);

  // Neither moves nor updates children: alpha, lifetime and the quad's colour only.
  void updateWithTimeDeltaTime(double time, double deltaTime) override;
  // The particle's rotation, scale, size, alpha and position into its quad.
  void commitToSettings();
};
