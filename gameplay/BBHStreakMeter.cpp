/*
 * Builds a bar from textured quads and submits it as one mesh at the entity's place. A portion is
 * turned into a width in whole points, and each new width throws the old quads away and lays out
 * new ones. Drawing only copies position, scale and rotation onto the mesh, so the shape changes
 * in setWidth() alone.
 */
#include "gameplay/BBHStreakMeter.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/SettingsList.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/SaturatingCast.h"
#include "scene/BBHQuad.h"
#include "scene/BBHRenderer.h"

BBHStreakMeter::BBHStreakMeter(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(gameController, settings) {
  setAlpha(1.0f);
  if (settings) {
    if (const auto name = castRef<NSString>(settings->objectForKey("shader"))) shader_ = BBHShader::shaderNamed(name);
    if (const auto alpha = settingsNumber(settings.get(), "alpha")) setAlpha(alpha->floatValue());
    if (id position = settings->objectForKey("position")) setPos(vec3_from_array(position));
    bright_ = settingsBool(settings.get(), "bright");
    if (const auto maxWidth = settingsNumber(settings.get(), "maxWidth")) {
      maxWidth_ = saturatingCast<int32_t>(maxWidth->doubleValue());
    }
  }
  // Comes last, because building the caps reads bright_, which the settings may just have changed.
  setWidth(0);
}

void BBHStreakMeter::setPortionSize(float portion) {
  // Half of 25 is 12.5 and gives 12. The largest int32_t rounds up to 2^31 as a float, which the
  // saturating cast brings back into range.
  setWidth(saturatingCast<int32_t>(double(float(maxWidth_) * portion)));
}

void BBHStreakMeter::setWidth(int32_t width) {
  mesh_->removeAllChildren();
  // A theme's maxWidth can be as long as an integer holds.
  width_ = std::min(width, std::numeric_limits<int32_t>::max() - kCapWidth) + kCapWidth;
  // The texture half is fixed when the quads are built, so a new bright value shows from the next
  // width set.
  const float v = bright_ ? 0.0f : 0.5f;
  const float w = float(width);
  auto addPart = [&](float partWidth, float x, float u) {
    auto quad = BBHQuad::quadWithSizePosition({partWidth, kBarHeight}, {x, 0, 0});
    quad->setTexCoordsTopLeftTopRightBottomLeftBottomRight({u, v}, {u + 1.0f / 3, v}, {u, v + 0.5f}, {u + 1.0f / 3, v + 0.5f});
    quad->updateMesh();
    mesh_->addChild(quad);
  };
  // Quads are placed by their centres. With a width of 12 the left cap spans -2 to 2, the middle,
  // centred at 8, spans 2 to 14, and the right cap, centred at 16, ends at 18.
  addPart(float(kCapWidth), 0, 0);
  // A bar of no length is its two caps.
  if (width > 0) addPart(w, 0.5f * w + 2, 1.0f / 3);
  addPart(float(kCapWidth), w + float(kCapWidth), 2.0f / 3);
}

void BBHStreakMeter::drawWithRenderer(BBHRenderer* renderer) {
  BBHGameEntity::drawWithRenderer(renderer);
  if (!shader_ || !visible() || !renderer) return;
  mesh_->setPosition({pos().x, pos().y, 0});
  mesh_->setScale(scale());
  mesh_->setRot(rotation());
  renderer->submitMeshShader(mesh_.get(), shader_.get());
}

namespace {
Ref<BBHGameEntity> makeStreakMeter(id gameController, Ref<NSDictionary> settings) {
  return makeRef<BBHStreakMeter>(gameController, settings);
}
}  // namespace

BOPBOP_REGISTER(BBHStreakMeter) {
  using M = BBHStreakMeter;
  cls.scriptable();
  cls.classMethod<&makeStreakMeter>("initWithGame:settings:");
  cls.method<&M::setPortionSize>("setPortionSize:");
  cls.method<&M::setWidth>("setWidth:");
  cls.property<&M::bright, &M::setBright>("bright");
  cls.property<&M::shader, &M::setShader>("shader");
}
