/*
 * Runs a particle that fades in place: an update changes alpha, spends lifetime and writes the
 * alpha into a white quad, while placement reaches the quad only through commitToSettings.
 */
#include "scene/BBHTapAndHoldParticle.h"

#include "platform/runtime/ClassBuilder.h"

Ref<BBHTapAndHoldParticle> BBHTapAndHoldParticle::createWithShader(id gameController, Ref<BBHShader> shader,
                                                                   vec3_s position) {
  return makeRef<BBHTapAndHoldParticle>(gameController, shader, position);
}

void BBHTapAndHoldParticle::updateWithTimeDeltaTime(double time, double deltaTime) {
  // Keeps the particle alive until the update returns.
  const Ref<BBHGameEntity> self(this);
  updateAlphaWithDeltaTime(deltaTime);
  if (lifetime() > 0) {
    spendLifetime(deltaTime);
    // The fraction is cut off, so an alpha of 0.5 gives 127.
    if (quad()) quad()->setColor(make_color(255, 255, 255, static_cast<uint8_t>(static_cast<int32_t>(alpha() * 255))));
  }
  if (lifetime() <= 0) setRemovalTime(time);
}

void BBHTapAndHoldParticle::commitToSettings() {
  if (!quad()) return;
  copyPlacementToQuad();
  quad()->updateMesh();
}

BOPBOP_REGISTER(BBHTapAndHoldParticle) {
  using P = BBHTapAndHoldParticle;
  cls.classMethod<&P::createWithShader>("initWithGame:shader:position:");
  cls.method<&P::commitToSettings>("commitToSettings");
}
