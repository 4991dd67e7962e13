#pragma once
// One drawing of a mesh within a shader: its texture or animated frames, blend function, texture
// scrolling and property bindings.
//
//   making · settings · drawing

#include <GLES/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/runtime/NSObject.h"
#include "scene/BBHDeformFunc.h"
#include "scene/BBHPropertyBinding.h"
#include "scene/BBHTexture.h"

extern const char* const kBBHShaderAdditiveBlendMode;
extern const char* const kBBHShaderFilterBlendMode;
extern const char* const kBBHShaderAlphaBlendMode;
extern const char* const kBBHShaderSourcePlusOneMinusSourceAlphaBlend;
extern const char* const kBBHShaderNoBlendMode;

class BBHShaderPass : public NSObject {
  BOPBOP_CLASS(BBHShaderPass, NSObject)

  static constexpr int32_t kLoopingAnimation = 0;
  static constexpr int32_t kNonLoopingAnimation = 1;
  static constexpr int32_t kRendererClock = 0;
  static constexpr int32_t kMeshClock = 1;

  // ---- making ----
  // Alpha blending, no frames.
  BBHShaderPass() = default;
  // The texture as the only frame; with nil no frames, and no texture is bound.
  explicit BBHShaderPass(Ref<BBHTexture> texture);
  static Ref<BBHShaderPass> simplePassWithTexture(Ref<BBHTexture> texture);
  // Nil, with a warning, when no frame can be made.
  static Ref<BBHShaderPass> createWithSettings(const Ref<NSDictionary>& settings);

  // ---- settings ----
  // A resource name or a texture dictionary, resolved in the theme; nil, logged, when not found.
  static Ref<NSDictionary> textureInfoFromObject(const id& object);

  // ---- drawing ----
  // Evaluates every binding; false when one of them switches the pass off.
  bool enabled();
  void bind();
  void unbind();

  GLenum sourceBlend() const noexcept { return sourceBlend_; }
  void setSourceBlend(GLenum blend) noexcept { sourceBlend_ = blend; }
  GLenum destBlend() const noexcept { return destBlend_; }
  void setDestBlend(GLenum blend) noexcept { destBlend_ = blend; }
  int32_t animationLoopingMode() const noexcept { return animationLoopingMode_; }
  const Ref<BBHTexture>& texture() const noexcept { return texture_; }
  const std::vector<Ref<BBHTexture>>& textures() const noexcept { return textures_; }
  std::string description() const override;

 private:
  // The frame for the pass's clock, or -1 when out of range.
  int64_t frameIndex() const;
  void setBlendNamed(const id& name);

  Ref<BBHTexture> texture_;
  std::vector<Ref<BBHTexture>> textures_;
  double animationFrequency_ = 0;
  int32_t animationLoopingMode_ = kLoopingAnimation;
  int32_t animationClock_ = kRendererClock;
  std::vector<Ref<BBHDeformFunc>> deformationFunctions_;
  std::vector<Ref<BBHPropertyBinding>> propertyBindings_;
  GLenum sourceBlend_ = GL_SRC_ALPHA;
  GLenum destBlend_ = GL_ONE_MINUS_SRC_ALPHA;
};
