#pragma once
// Batches many strip meshes into one indexed triangle list, drawn in one call (all hold-note
// bodies of a lane, for example). Room for 200 vertices and 600 indices, allocated once; the
// owner empties and refills it every frame.

#include <cstdint>
#include <vector>

#include "scene/BBHMesh.h"

class BBHMutableMesh : public BBHMesh {
  BOPBOP_CLASS(BBHMutableMesh, BBHMesh)

  static constexpr int32_t kAllocatedVertCount = 200;

  BBHMutableMesh();

  // Appends the strip's vertices, placed by the offset, its position and scale (not its rotation),
  // and its triangles. A strip that would not fit, or that has no triangle, is refused whole.
  void addMeshWithOffset(const BBHMesh* mesh, vec3_s offset);
  void removeAllMeshes();
  void draw() override;

  int32_t allocatedVertCount() const noexcept { return kAllocatedVertCount; }
  int32_t nextFreeVertIndex() const noexcept { return nextFreeVertIndex_; }
  int32_t indexCount() const noexcept { return indexCount_; }
  int32_t triangleCount() const noexcept { return triangleCount_; }
  const uint16_t* indexes() const noexcept { return indexes_.data(); }

 private:
  Ref<BBHMesh> makeEmpty() const override;

  int32_t nextFreeVertIndex_ = 0;
  std::vector<uint16_t> indexes_;
  int32_t nextFreeIndexIndex_ = 0;
  int32_t indexCount_ = 0;
  int32_t triangleCount_ = 0;
};
