#include "scene/BBHShaderSubmissionQueue.h"

void BBHShaderSubmissionQueue::flush() {
  // By index: a mesh submitted while the batch draws is drawn with it, not lost or dangling.
  for (size_t i = 0; i < meshes_.size(); ++i) {
    Ref<BBHMesh> mesh = meshes_[i];
    shader_->renderMesh(mesh.get());
  }
  meshes_.clear();
}
