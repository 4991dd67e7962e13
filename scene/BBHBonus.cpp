/*
 * Shows one quad that floats up, grows and fades until it is gone. Each update steps alpha,
 * position and size by the frame's length, rebuilds the mesh and leaves the parent when alpha runs
 * out; drawing submits the quad with its own shader.
 */
#include "scene/BBHBonus.h"

#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHRenderer.h"

BBHBonus::BBHBonus(const id& gameController, const Ref<BBHShader>& shader)
    : BBHGameEntity(gameController), bonusQuad_(BBHQuad::quadFromShaderPosition(shader, {160, 220, 0})) {
  bonusQuad_->updateMesh();
}

Ref<BBHBonus> BBHBonus::create(id gameController, Ref<BBHShader> shader) {
  return makeRef<BBHBonus>(gameController, shader);
}

void BBHBonus::updateWithTimeDeltaTime(double, double deltaTime) {
  const float step = float(deltaTime);
  bonusQuad_->setAlpha(bonusQuad_->alpha() - fadeOutSpeed_ * step);
  const vec3_s position = bonusQuad_->position();
  // Rising means a smaller y: a step of 0.5 s takes 220 to 205.
  bonusQuad_->setPosition({position.x, position.y - kRiseSpeed * step, 0});
  const vec2_s size = bonusQuad_->size();
  bonusQuad_->setSize({size.x + kGrowthSpeed * step, size.y + kGrowthSpeed * step});
  // Comes after the setters so that the mesh is rebuilt from this frame's position, size and
  // alpha.
  bonusQuad_->updateMesh();
  // A step can carry alpha past zero, so the test is not for equality.
  if (bonusQuad_->alpha() <= 0) removeFromParent();
}

void BBHBonus::drawWithRenderer(BBHRenderer* renderer) {
  if (renderer && visible()) renderer->submitMeshShader(bonusQuad_.get(), bonusQuad_->shader().get());
}

BOPBOP_REGISTER(BBHBonus) {
  using B = BBHBonus;
  cls.classMethod<&B::create>("initWithGame:shader:");
  cls.property<&B::bonusQuad>("bonusQuad");
  cls.property<&B::fadeOutSpeed, &B::setFadeOutSpeed>("fadeOutSpeed");
}
