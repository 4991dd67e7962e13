#pragma once
// An entity that decides how its subtree is drawn: batched 2D (0), immediate 2D in tree order (1),
// or a lit 3D perspective whose plane z = 0 lies on the 320 × 480 screen (2). The renderer is
// flushed before and after the subtree, so a layer also fixes the stacking of its content.

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "scene/BBHGameEntity.h"

class BBHLayer : public BBHGameEntity {
  BOPBOP_CLASS(BBHLayer, BBHGameEntity)

  static constexpr int32_t kBatched2DMode = 0;
  static constexpr int32_t kImmediate2DMode = 1;
  static constexpr int32_t k3DMode = 2;

  // The entity keys plus "position", "renderingMode", "zNear", "zFar", "fieldOfView" and
  // "translatesChildrenIn2dMode".
  BBHLayer(const id& gameController, const Ref<NSDictionary>& settings);
  static Ref<BBHLayer> create(id gameController, Ref<NSDictionary> settings);

  void drawWithRenderer(BBHRenderer* renderer) override;
  // Only pushes the model-view matrix: a layer's own position moves its children solely through
  // translatesChildrenIn2dMode, so the parent's walk must not place the subtree by it as well.
  void applyTransform() override;
  // Pushes the projection and model-view matrices that the end of the draw pops.
  void set3D(const id& ignored);
  void set2D(const id& ignored);

  int32_t mode() const noexcept { return mode_; }
  void setMode(int32_t mode) noexcept { mode_ = mode; }
  float worldDistance() const noexcept { return worldDistance_; }
  float zNear() const noexcept { return zNear_; }
  void setZNear(float zNear) noexcept { zNear_ = zNear; }
  float zFar() const noexcept { return zFar_; }
  void setZFar(float zFar) noexcept { zFar_ = zFar; }
  float fieldOfView() const noexcept { return fieldOfView_; }
  void setFieldOfView(float fieldOfView) noexcept { fieldOfView_ = fieldOfView; }
  bool translatesChildrenIn2dMode() const noexcept { return translatesChildrenIn2dMode_; }
  void setTranslatesChildrenIn2dMode(bool translates) noexcept { translatesChildrenIn2dMode_ = translates; }

 private:
  int32_t mode_ = kBatched2DMode;
  float worldDistance_ = 0;
  float zNear_ = 0, zFar_ = 0, fieldOfView_ = 0;
  bool translatesChildrenIn2dMode_ = false;
};

// Multiplies the current matrix by a perspective frustum; a field of view in degrees.
void set3DPerspective(float fieldOfView, float aspect, float zNear, float zFar);
