/*
 * Keeps a quad in step with its game entity and hands it to the renderer with its shader.
 * Position, size, scale, rotation and alpha live on the entity and are copied to the quad at each
 * live update, so a change to them shows after the next one. Drawing first steps the frame-rate
 * degradation, which may overwrite the quad's alpha, and then submits the quad. The two passes are
 * linked: once drawing has hidden the sprite, updates stop until drawing brings it back.
 */
#include "scene/BBHSprite.h"

#include "platform/foundation/SettingsList.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHFrameRateSource.h"
#include "scene/BBHRenderer.h"

namespace {

// A degradation state changes at most this often, and fades take a second.
constexpr double kDegradationHoldSeconds = 2.0;
// A hidden sprite comes back only this far above its minimum rate.
constexpr float kDegradationRecoveryMargin = 0.5f;
// At or below this alpha a sprite is not submitted.
constexpr float kSubmitAlphaThreshold = 0.05f;

// The four corners of a settings list, top left, top right, bottom left, bottom right; false
// unless the list has four entries.
template <class Corner, class Read>
bool fourCorners(const id& value, Read read, Corner (&corners)[4]) {
  // All or nothing: a list of any other length leaves the corners array unwritten, and callers
  // then leave the quad as it was.
  const SettingsList list(value);
  if (list.count() != 4) return false;
  for (NSUInteger i = 0; i < 4; ++i) corners[i] = read(list.objectAtIndex(i));
  return true;
}

}  // namespace

// ---- making ----

BBHSprite::BBHSprite(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(gameController, settings) {
  const NSDictionary* given = settings.get();
  const Ref<BBHShader> shader =
      BBHShader::shaderNamed(given ? castRef<NSString>(given->objectForKey("shader")) : nullptr);
  const id position = given ? given->objectForKey("position") : nullptr;
  setUpWithQuad(shader ? BBHQuad::quadFromShaderPosition(shader, position ? vec3_from_array(position) : vec3_s{})
                       : defaultQuad());
  // The member starts at 0, which would hold the quad's clock still at its offset; 1 lets it run
  // with the update time, also when there are no settings.
  textureTimeScale_ = 1;
  if (!given) return;
  // setUpWithQuad() has just overwritten position, size, alpha, lifetime and other values with
  // defaults, so the entity keys have to be read once more after it.
  readSettings(*given, false);
  readSpriteSettings(*given);
}

BBHSprite::BBHSprite(const id& gameController, const Ref<BBHShader>& shader, vec3_s position)
    : BBHGameEntity(gameController) {
  setUpWithQuad(shader ? BBHQuad::quadFromShaderPosition(shader, position) : defaultQuad());
}

Ref<BBHSprite> BBHSprite::create(id gameController, Ref<NSDictionary> settings) {
  return makeRef<BBHSprite>(gameController, settings);
}

Ref<BBHSprite> BBHSprite::createWithShader(id gameController, Ref<BBHShader> shader, vec3_s position) {
  return makeRef<BBHSprite>(gameController, shader, position);
}

Ref<BBHQuad> BBHSprite::defaultQuad() { return BBHQuad::quadWithSizePosition({320, 240}, {160, 240, 0}); }

// Here the entity takes its position and size from the quad; afterwards the copying goes the other
// way. The quad must not be null.
void BBHSprite::setUpWithQuad(Ref<BBHQuad> quad) {
  quad_ = std::move(quad);
  setPos(quad_->position());
  setSize(quad_->size());
  setVel({0, 0, 0});
  setAccel({0, 0, 0});
  setScale({1, 1, 1});
  setLifetime(kDefaultLifetime);
  setAlpha(1);
  setVisible(true);
}

void BBHSprite::readSpriteSettings(const NSDictionary& settings) {
  if (const id position = settings.objectForKey("position")) {
    // The default quad is made without regard to "position", so it is moved here as well and
    // stands in the right place before the first update.
    setPos(vec3_from_array(position));
    quad_->setPosition(pos());
  }
  if (const id size = settings.objectForKey("size")) setSize(vec2_from_array(size));
  // This runs inside the constructor, so the virtual setColor() resolves to this class and not to
  // an override in a derived one.
  if (const id color = settings.objectForKey("color")) setColorFromArray(color);
  if (const auto offset = settingsNumber(&settings, "textureTimeOffset")) textureTimeOffset_ = offset->doubleValue();
  if (const auto scale = settingsNumber(&settings, "textureTimeScale")) textureTimeScale_ = scale->floatValue();
  if (const auto rate = settingsNumber(&settings, "minimumFrameRate")) setMinimumFrameRate(rate->floatValue());
  vec3_s vertices[4];
  if (fourCorners(settings.objectForKey("vertices"), vec3_from_array, vertices)) {
    quad_->setVerticesTopLeftTopRightBottomLeftBottomRight(vertices[0], vertices[1], vertices[2], vertices[3]);
  }
  texcoord_s coordinates[4];
  if (fourCorners(settings.objectForKey("textureCoordinates"), texcoord_t_from_array, coordinates)) {
    quad_->setTexCoordsTopLeftTopRightBottomLeftBottomRight(coordinates[0], coordinates[1], coordinates[2],
                                                            coordinates[3]);
  }
}

// ---- shader and colour ----

Ref<BBHShader> BBHSprite::shader() const { return quad_ ? quad_->shader() : nullptr; }

void BBHSprite::setShader(const Ref<BBHShader>& shader) {
  if (quad_) quad_->setShader(shader);
}

void BBHSprite::setShaderByName(const Ref<NSString>& name) {
  if (const Ref<BBHShader> named = BBHShader::shaderNamed(name)) setShader(named);
}

// The mesh is rebuilt at once, so a new colour shows without waiting for an update, which a hidden
// sprite wouldn't get.
void BBHSprite::setColor(rgba_s color) {
  BBHGameEntity::setColor(color);
  if (!quad_) return;
  quad_->setColor(color);
  quad_->updateMesh();
}

void BBHSprite::setColorFromArray(const id& colors) { setColor(color_from_array(colors)); }

// ---- update and drawing ----

bool BBHSprite::livesAt(double time) const { return visible() && time >= spawnTime() && time <= removalTime(); }

// With a fade of 2 s, 1.5 s left and a step of 0.1 s, the lifetime falls to 1.4 and alpha drops by
// 0.1 / 2 = 0.05. An alpha of 1 thus runs out at about the end of the lifetime, a lower one
// sooner.
void BBHSprite::spendLifetime(double deltaTime) {
  setLifetime(float(double(lifetime()) - deltaTime));
  if (endOfLifeFadeoutTime_ > 0 && endOfLifeFadeoutTime_ > lifetime()) {
    setAlpha(float(double(alpha()) - deltaTime / double(endOfLifeFadeoutTime_)));
  }
}

// Callers must have checked that there is a quad. This also resets the quad's alpha to the
// sprite's, dropping any degradation factor until the next draw applies it again.
void BBHSprite::copyPlacementToQuad() {
  quad_->setRot(rotation());
  quad_->setScale(scale());
  quad_->setSize(size());
  quad_->setAlpha(alpha());
  quad_->setPosition(pos());
}

void BBHSprite::updateWithTimeDeltaTime(double time, double deltaTime) {
  if (degradationState_ == kDegradationHidden) return;
  // Holds a reference for the whole call, so the members used below stay valid even if the base
  // update leads to the sprite being released.
  const Ref<BBHGameEntity> self(this);
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
  if (!livesAt(time)) return;
  if (lifetime() > 0) {
    spendLifetime(deltaTime);
    if (quad_) {
      // At time 10 with scale 0.5 and offset 2 the quad's clock reads 7.
      quad_->setFrameTime(time * double(textureTimeScale_) + textureTimeOffset_);
      copyPlacementToQuad();
      quad_->updateMesh();
    }
  }
  // Closes the sprite's window at this moment. The bound is inclusive, so it still counts as
  // living at exactly this time and stops at any later one.
  if (lifetime() <= 0) setRemovalTime(time);
}

bool BBHSprite::degradeForFrameAt(double now) {
  // No frame rate is below a minimum of 0: most sprites need not ask the controller.
  if (degradationState_ == kDegradationNormal && minimumFrameRate() <= 0) return true;
  const float rate = BBHFrameRateSource::rateOf(gameController());
  const double sinceChange = now - lastDegradationStateChange_;
  // Each change restarts the timer from which both the fades and the hold periods are measured.
  auto change = [&](int32_t state) {
    degradationState_ = state;
    lastDegradationStateChange_ = now;
  };
  // The factor multiplies the sprite's alpha and not the quad's current one, so repeated frames
  // don't compound the fade.
  auto fadeQuad = [&](float k) {
    if (!quad_) return;
    quad_->setAlpha(k * alpha());
    quad_->updateMesh();
  };
  switch (degradationState_) {
    case kDegradationNormal:
      if (rate < minimumFrameRate() && sinceChange > kDegradationHoldSeconds) change(kDegradationFadingOut);
      break;
    case kDegradationFadingOut: {
      // A quarter of a second into the fade k is 0.75. Once a full second has passed it is held at
      // 0 and the sprite becomes hidden.
      float k = float(1.0 - sinceChange);
      if (k <= 0) {
        k = 0;
        change(kDegradationHidden);
      }
      fadeQuad(k);
      break;
    }
    case kDegradationHidden:
      // With a minimum of 30 the rate must exceed 30.5, which keeps a rate hovering around 30 from
      // toggling the sprite. This frame still returns false; updates and drawing resume
      // afterwards.
      if (rate > minimumFrameRate() + kDegradationRecoveryMargin && sinceChange > kDegradationHoldSeconds) {
        change(kDegradationFadingIn);
      }
      return false;
    case kDegradationFadingIn: {
      float k = float(sinceChange);
      if (k > 1) {
        k = 1;
        change(kDegradationNormal);
      }
      fadeQuad(k);
      break;
    }
    default:
      break;
  }
  return true;
}

void BBHSprite::drawWithRenderer(BBHRenderer* renderer) {
  if (!renderer) return;
  const double now = renderer->frameTime();
  // This comes before the base class draws, so a hidden sprite skips that drawing too, while its
  // state still advances and it can come back.
  if (!degradeForFrameAt(now)) return;
  BBHGameEntity::drawWithRenderer(renderer);
  // The threshold tests the sprite's own alpha, so a quad dimmed by degradation is still submitted
  // until the state turns hidden.
  if (livesAt(now) && quad_ && alpha() > kSubmitAlphaThreshold) renderer->submitMeshShader(quad_.get(), quad_->shader().get());
}

// ---- registration ----

BOPBOP_REGISTER(BBHSprite) {
  using S = BBHSprite;
  // The initialiser names are registered as class methods bound to the factories, so calling one
  // on the class makes a new sprite.
  cls.classMethod<&S::create>("initWithGame:settings:");
  cls.classMethod<&S::createWithShader>("initWithGame:shader:position:");
  cls.property<&S::quad, &S::setQuad>("quad", {.storage = PropertyStorage::Retain});
  cls.property<&S::shader, &S::setShader>("shader", {.storage = PropertyStorage::Retain});
  cls.property<&S::textureTimeOffset, &S::setTextureTimeOffset>("textureTimeOffset");
  cls.property<&S::textureTimeScale, &S::setTextureTimeScale>("textureTimeScale");
  cls.property<&S::endOfLifeFadeoutTime, &S::setEndOfLifeFadeoutTime>("endOfLifeFadeoutTime");
  // Registered with a getter alone, since the state is moved by drawing.
  cls.property<&S::degradationState>("degradationState");
  cls.method<&S::setShaderByName>("setShaderByName:");
  cls.method<&S::setColorFromArray>("setColorFromArray:");
}
