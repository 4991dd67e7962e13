#pragma once
// An entity drawn as one quad with a shader: backgrounds, decorations, labels and effects. Its
// quad follows it at every update and runs on a clock of song time × scale + offset; it can fade
// out over the end of its lifetime, and while the game draws fewer frames per second than its
// minimum it fades out, stays hidden (neither drawn nor updated) and fades back in later.
//
//   making · shader and colour · update and drawing · properties

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"

class BBHSprite : public BBHGameEntity {
  BOPBOP_CLASS(BBHSprite, BBHGameEntity)

  // Degradation states.
  static constexpr int32_t kDegradationNormal = 0;
  static constexpr int32_t kDegradationFadingOut = 1;
  static constexpr int32_t kDegradationHidden = 2;
  static constexpr int32_t kDegradationFadingIn = 3;
  static constexpr float kDefaultLifetime = 1000000;

  // ---- making ----
  // The entity keys, the quad of the shader named "shader" at "position" (else the white quad),
  // the sprite defaults, the entity keys again and the sprite keys over them.
  BBHSprite(const id& gameController, const Ref<NSDictionary>& settings);
  // The quad of the shader (nil: the white quad); its clock stays at 0.
  BBHSprite(const id& gameController, const Ref<BBHShader>& shader, vec3_s position);
  static Ref<BBHSprite> create(id gameController, Ref<NSDictionary> settings);
  static Ref<BBHSprite> createWithShader(id gameController, Ref<BBHShader> shader, vec3_s position);
  // 320 × 240, white, at (160, 240), without shader.
  static Ref<BBHQuad> defaultQuad();

  // ---- shader and colour ----
  Ref<BBHShader> shader() const;
  void setShader(const Ref<BBHShader>& shader);
  // An unknown name keeps the current shader.
  void setShaderByName(const Ref<NSString>& name);
  void setColor(rgba_s color) override;
  void setColorFromArray(const id& colors);

  // ---- update and drawing ----
  void updateWithTimeDeltaTime(double time, double deltaTime) override;
  void drawWithRenderer(BBHRenderer* renderer) override;

  // ---- properties ----
  const Ref<BBHQuad>& quad() const noexcept { return quad_; }
  void setQuad(const Ref<BBHQuad>& quad) noexcept { quad_ = quad; }
  double textureTimeOffset() const noexcept { return textureTimeOffset_; }
  void setTextureTimeOffset(double offset) noexcept { textureTimeOffset_ = offset; }
  float textureTimeScale() const noexcept { return textureTimeScale_; }
  void setTextureTimeScale(float scale) noexcept { textureTimeScale_ = scale; }
  float endOfLifeFadeoutTime() const noexcept { return endOfLifeFadeoutTime_; }
  void setEndOfLifeFadeoutTime(float seconds) noexcept { endOfLifeFadeoutTime_ = seconds; }
  int32_t degradationState() const noexcept { return degradationState_; }
  double lastDegradationStateChange() const noexcept { return lastDegradationStateChange_; }

 protected:
  // lifetime −= dt, and the end-of-life fade: alpha −= dt / fade while the fade is longer than
  // what is left (in double precision).
  void spendLifetime(double deltaTime);
  // The quad's rotation, scale, size, alpha and position from the sprite's.
  void copyPlacementToQuad();
  // Whether the sprite is visible and its window holds the time.
  bool livesAt(double time) const;

 private:
  void setUpWithQuad(Ref<BBHQuad> quad);
  void readSpriteSettings(const NSDictionary& settings);
  // Moves through the degradation states; false while hidden.
  bool degradeForFrameAt(double now);

  Ref<BBHQuad> quad_;
  double textureTimeOffset_ = 0;
  float textureTimeScale_ = 0;
  float endOfLifeFadeoutTime_ = 0;
  int32_t degradationState_ = kDegradationNormal;
  double lastDegradationStateChange_ = 0;
};
