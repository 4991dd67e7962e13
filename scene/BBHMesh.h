#pragma once
// The unit the renderer draws: vertices drawn as one triangle strip, with a position, rotation and
// scale of its own, an optional shader, children drawn inside its transform and a clock that
// animated passes can follow.
//
//   making and copying · children · clock · transform and deformation · binding and drawing

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/NSObject.h"
#include "scene/BBHAttributedObject.h"
#include "scene/BBHDeformFunc.h"
#include "scene/BBHShader.h"
#include "scene/gr_types.h"

class BBHMesh : public BBHAttributedObject {
  BOPBOP_CLASS(BBHMesh, BBHAttributedObject)

  BBHMesh() = default;

  // Four white vertices covering the 320 × 480 screen, the image's first row at the bottom.
  static Ref<BBHMesh> quad();
  // A mesh of the same class with the same vertices, attributes, clock and shader, at the origin.
  id copy() const override;
  std::string description() const override;

  // ---- children ----
  void addChild(const Ref<BBHMesh>& child);
  void removeAllChildren();
  // Leaves the parent link as it was.
  void removeFromParent();
  const std::vector<Ref<BBHMesh>>& children() const noexcept { return children_; }
  Ref<BBHMesh> parent() const noexcept { return parent_.lock(); }

  // ---- clock ----
  // The own clock when it is 0 or more, else the current renderer's frame time.
  double frameTime() const;
  void setFrameTime(double frameTime) noexcept { frameTime_ = frameTime; }

  // ---- transform and deformation ----
  void applyTransform() const;
  void unapplyTransform() const;
  void applyDeformations(const std::vector<Ref<BBHDeformFunc>>& deformations);
  // Maps x and y of every vertex by the affine transform (a b c d tx ty), in double precision.
  void applyAffineTransform(double a, double b, double c, double d, double tx, double ty);

  // ---- binding and drawing ----
  void bind();
  void unbind();
  virtual void draw();

  vec3_s position() const noexcept { return pos_; }
  void setPosition(vec3_s position) noexcept { pos_ = position; }
  vec2_s size() const noexcept { return size_; }
  void setSize(vec2_s size) noexcept { size_ = size; }
  vec3_s scale() const noexcept { return scale_; }
  void setScale(vec3_s scale) noexcept { scale_ = scale; }
  vec3_s rot() const noexcept { return rot_; }
  void setRot(vec3_s rot) noexcept { rot_ = rot; }
  float alpha() const noexcept { return alpha_; }
  void setAlpha(float alpha) noexcept { alpha_ = alpha; }
  const Ref<BBHShader>& shader() const noexcept { return shader_; }
  void setShader(Ref<BBHShader> shader) noexcept { shader_ = std::move(shader); }

  vertex_s* verts() noexcept { return verts_.data(); }
  const vertex_s* verts() const noexcept { return verts_.data(); }
  uint32_t vertCount() const noexcept { return vertCount_; }
  // Empty until the first deformation; then as long as the vertices.
  const std::vector<vertex_s>& deformedVerts() const noexcept { return deformedVerts_; }

 protected:
  // Room for count zero-filled vertices, all in use.
  void allocateVerts(uint32_t count);
  void setVertCount(uint32_t count) noexcept { vertCount_ = count; }

 private:
  // A fresh mesh of the receiver's class, as its constructor makes it.
  virtual Ref<BBHMesh> makeEmpty() const;

  std::vector<vertex_s> verts_;
  std::vector<vertex_s> deformedVerts_;
  uint32_t vertCount_ = 0;
  double frameTime_ = -1;
  vec3_s pos_{0, 0, 0};
  vec2_s size_{1, 1};
  vec3_s scale_{1, 1, 1};
  vec3_s rot_{0, 0, 0};
  std::vector<Ref<BBHMesh>> children_;
  Weak<BBHMesh> parent_;
  float alpha_ = 1;
  Ref<BBHShader> shader_;
};
