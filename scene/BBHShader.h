#pragma once
// The material a mesh is drawn with, as the renderer and the meshes see it: a sort order that
// decides when its batch is drawn, the drawing of one mesh, and its size (that of its first
// pass's texture), which a quad made from it takes.

#include <cstdint>

#include "platform/runtime/NSObject.h"
#include "scene/gr_types.h"

class BBHMesh;

class BBHShader : public NSObject {
 public:
  int32_t sortOrder() const noexcept { return sortOrder_; }
  void setSortOrder(int32_t sortOrder) noexcept { sortOrder_ = sortOrder; }

  // Negative when this shader draws first; a nil other counts as sort order 0.
  int32_t compareSortOrder(const BBHShader* other) const noexcept {
    return sortOrder_ - (other ? other->sortOrder_ : 0);
  }

  virtual void renderMesh(BBHMesh* mesh) = 0;
  virtual vec2_s size() const = 0;

 private:
  int32_t sortOrder_ = 0;
};
