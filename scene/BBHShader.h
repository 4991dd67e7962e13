#pragma once
// The material a mesh is drawn with: an ordered list of passes, each drawing the mesh once, and
// deformation functions run on the mesh's vertices first. The sort order decides when its batch
// is drawn; the size is that of the first pass's texture, which a quad made from it takes. The
// class keeps the shaders registered by name, the set that stays resident and the textures of
// passes, shared by their settings.
//
//   making · registry · resident set · texture cache · scripts · drawing

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSMutableSet.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/NSObject.h"
#include "scene/BBHDeformFunc.h"
#include "scene/BBHShaderPass.h"
#include "scene/BBHTexture.h"
#include "scene/gr_types.h"

class BBHMesh;

class BBHShader : public NSObject {
  BOPBOP_CLASS(BBHShader, NSObject)

  // ---- making ----
  BBHShader() = default;
  // One pass with the texture.
  explicit BBHShader(Ref<BBHTexture> texture);
  // "passes", "deforms", "sortOrder", "shouldRemainResident"; registered under "name" if present.
  static Ref<BBHShader> shaderWithSettings(const Ref<NSDictionary>& settings);
  static Ref<BBHShader> simpleShaderWithTexture(Ref<BBHTexture> texture);
  static Ref<BBHShader> simpleShaderWithImage(const Ref<UIImage>& image);
  static Ref<BBHShader> simpleShaderWithContentsOfView(const id& view);
  // Drawn additively.
  static Ref<BBHShader> shaderWithStringFont(const Ref<NSString>& string, const Ref<UIFont>& font);

  // ---- registry ----
  // Replaces the shader of the name; nil takes the name's shader out of the registry and the
  // resident set.
  static void registerShaderForName(const Ref<BBHShader>& shader, const Ref<NSString>& name);
  static Ref<BBHShader> shaderNamed(const Ref<NSString>& name);
  // Also clears the resident set and the texture cache.
  static void clearNamedShaders();

  // ---- resident set ----
  // Nil before the first addition.
  static const Ref<NSMutableSet>& residentSet();
  static void addShaderToResidentSet(const Ref<BBHShader>& shader);
  static void removeShaderFromResidentSet(const Ref<BBHShader>& shader);
  static void clearResidentSet();

  // ---- texture cache ----
  // Text form of a texture's settings to the texture; made when first asked for.
  static const Ref<NSMutableDictionary>& textureCache();
  static void clearTextureCache();

  // ---- scripts ----
  // Blend names, animation modes and clocks, transforms and the alpha property as globals.
  static void exposeFunctionalityToLuaContext(const id& context);

  // ---- drawing ----
  virtual void renderMesh(BBHMesh* mesh);
  virtual vec2_s size() const;
  float getWidth() const { return size().x; }
  float getHeight() const { return size().y; }
  Ref<BBHShaderPass> firstPass() const { return passes_.empty() ? nullptr : passes_.front(); }

  int32_t sortOrder() const noexcept { return sortOrder_; }
  void setSortOrder(int32_t sortOrder) noexcept { sortOrder_ = sortOrder; }
  // Negative when this shader draws first; a nil other counts as sort order 0.
  int32_t compareSortOrder(const BBHShader* other) const noexcept {
    return sortOrder_ - (other ? other->sortOrder_ : 0);
  }
  bool shouldRemainResident() const noexcept { return shouldRemainResident_; }
  void setShouldRemainResident(bool resident) noexcept { shouldRemainResident_ = resident; }
  const std::vector<Ref<BBHShaderPass>>& passes() const noexcept { return passes_; }
  const std::vector<Ref<BBHDeformFunc>>& deformationFunctions() const noexcept { return deformationFunctions_; }
  std::string description() const override;

 private:
  void setupWithSettings(const NSDictionary& settings);

  int32_t sortOrder_ = 0;
  std::vector<Ref<BBHShaderPass>> passes_;
  std::vector<Ref<BBHDeformFunc>> deformationFunctions_;
  bool shouldRemainResident_ = false;
};
