#pragma once
// The meshes submitted with one shader since the last flush, drawn in submission order.

#include <cstdint>
#include <vector>

#include "platform/runtime/NSObject.h"
#include "scene/BBHMesh.h"
#include "scene/BBHShader.h"

class BBHShaderSubmissionQueue : public NSObject {
 public:
  explicit BBHShaderSubmissionQueue(Ref<BBHShader> shader) noexcept : shader_(std::move(shader)) {}

  const Ref<BBHShader>& shader() const noexcept { return shader_; }
  const std::vector<Ref<BBHMesh>>& meshes() const noexcept { return meshes_; }

  void submitMesh(Ref<BBHMesh> mesh) { meshes_.push_back(std::move(mesh)); }
  // Draws every mesh with the shader, then forgets them.
  void flush();
  // Negative when this queue's shader draws first.
  int32_t compareSortOrder(const BBHShaderSubmissionQueue* other) const noexcept {
    return shader_->compareSortOrder(other ? other->shader_.get() : nullptr);
  }

 private:
  Ref<BBHShader> shader_;
  std::vector<Ref<BBHMesh>> meshes_;
};
