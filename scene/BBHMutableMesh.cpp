/*
 * Copies strips one after another into a fixed vertex array and spells out their triangles as
 * indices, so that separate strips can share one draw call without being joined. Adding advances
 * the vertex and index cursors together, and emptying rewinds them without releasing storage.
 */
#include "scene/BBHMutableMesh.h"

#include <GLES/gl.h>

#include "platform/foundation/NSLog.h"
#include "platform/runtime/ClassBuilder.h"

BBHMutableMesh::BBHMutableMesh() : indexes_(3 * kAllocatedVertCount, 0) {
  allocateVerts(kAllocatedVertCount);
  // Allocation marks all 200 vertices as used; resetting the count keeps the storage but leaves
  // nothing to draw.
  setVertCount(0);
}

Ref<BBHMesh> BBHMutableMesh::makeEmpty() const { return makeRef<BBHMutableMesh>(); }

void BBHMutableMesh::addMeshWithOffset(const BBHMesh* mesh, vec3_s offset) {
  if (!mesh) return;
  const auto count = static_cast<int32_t>(mesh->vertCount());
  // Fewer than three vertices make no triangle, and would slip past the capacity test below.
  if (count < 3) return;
  const int32_t triangles = count - 2;
  // From three vertices up, 3 * triangles is at least the vertex count, so passing this test
  // guarantees room. A four-vertex strip counts as 6: it fits at 192 (198) and is refused at 196
  // (202).
  if (nextFreeVertIndex_ + 3 * triangles >= kAllocatedVertCount) {
    NSLog("overflow on BBHMutableMesh");
    return;
  }

  const int32_t first = nextFreeVertIndex_;
  const vec3_s position = mesh->position(), scale = mesh->scale();
  const vertex_s* source = mesh->verts();
  vertex_s* target = verts() + first;
  for (int32_t i = 0; i < count; ++i) {
    // The whole vertex is copied first to carry colour, texture coordinates and aux; then only the
    // position is replaced.
    target[i] = source[i];
    const vec3_s p = source[i].position;
    target[i].position = {offset.x + position.x + p.x * scale.x, offset.y + position.y + p.y * scale.y,
                          offset.z + position.z + p.z * scale.z};
  }
  nextFreeVertIndex_ += count;
  setVertCount(uint32_t(nextFreeVertIndex_));

  for (int32_t i = 0; i < triangles; ++i) {
    indexes_[nextFreeIndexIndex_++] = uint16_t(first + i);
    indexes_[nextFreeIndexIndex_++] = uint16_t(first + i + 1);
    indexes_[nextFreeIndexIndex_++] = uint16_t(first + i + 2);
  }
  indexCount_ = nextFreeIndexIndex_;
  triangleCount_ += triangles;
}

void BBHMutableMesh::removeAllMeshes() {
  nextFreeVertIndex_ = 0;
  nextFreeIndexIndex_ = 0;
  indexCount_ = 0;
  triangleCount_ = 0;
  setVertCount(0);
}

void BBHMutableMesh::draw() {
  if (vertCount() > 0) glDrawElements(GL_TRIANGLES, GLsizei(indexCount_), GL_UNSIGNED_SHORT, indexes_.data());
}

BOPBOP_REGISTER(BBHMutableMesh) { cls.method<&BBHMutableMesh::removeAllMeshes>("removeAllMeshes"); }
