/*
 * Exercises the batch at its capacity limit, checks how vertices are placed and indexed, and draws
 * two distant strips to confirm that both appear. Most cases add the same small quad repeatedly,
 * since adding copies its vertices and leaves the source unchanged. Counts are compared exactly
 * because a refused strip must change none of them.
 */
#include "scene/BBHMutableMesh.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSLogCapture.h"
#include "scene/BBHQuad.h"
#include "scene/testing/RendererFixture.h"

namespace {

// Its corners lie at ±1 around the origin, and each one added brings four vertices, two triangles
// and six indices.
Ref<BBHQuad> strip() { return BBHQuad::quadWithSizePosition(make_vec2(2, 2), make_vec3(0, 0, 0)); }

// A mesh of n vertices drawn as a strip.
class Strip : public BBHMesh {
 public:
  // allocateVerts is protected, so a subclass is needed to make a mesh with an arbitrary vertex
  // count.
  explicit Strip(uint32_t count) { allocateVerts(count); }
};

TEST(BBHMutableMesh, TakesFortyNineFourVertexStripsAndRefusesTheFiftieth) {
  NSLogCapture logged;
  auto batch = makeRef<BBHMutableMesh>();
  auto quad = strip();
  for (int i = 0; i < 49; ++i) batch->addMeshWithOffset(quad.get(), make_vec3(0, 0, 0));
  EXPECT_TRUE(logged.lines().empty());
  // The 49th strip was tested at 192 + 6 = 198, below 200. This one comes to 196 + 6 = 202 and is
  // refused, leaving 49 · 4 = 196 vertices, 49 · 6 = 294 indices and 49 · 2 = 98 triangles.
  batch->addMeshWithOffset(quad.get(), make_vec3(0, 0, 0));
  EXPECT_EQ(logged.lines(), std::vector<std::string>{"overflow on BBHMutableMesh"});
  EXPECT_EQ(batch->vertCount(), 196u);
  EXPECT_EQ(batch->nextFreeVertIndex(), 196);
  EXPECT_EQ(batch->indexCount(), 294);
  EXPECT_EQ(batch->triangleCount(), 98);
}

TEST(BBHMutableMesh, StripsWithoutATriangleAreRefused) {
  auto batch = makeRef<BBHMutableMesh>();
  auto quad = strip();
  for (int i = 0; i < 49; ++i) batch->addMeshWithOffset(quad.get(), make_vec3(0, 0, 0));
  auto triangle = makeRef<Strip>(3);
  // A single triangle needs 196 + 3 = 199, which still passes and brings the indices to 294 + 3 =
  // 297.
  batch->addMeshWithOffset(triangle.get(), make_vec3(0, 0, 0));
  ASSERT_EQ(batch->vertCount(), 199u);  // one vertex left: a short strip would write past the array
  for (uint32_t count : {0u, 1u, 2u}) {
    auto shortStrip = makeRef<Strip>(count);
    batch->addMeshWithOffset(shortStrip.get(), make_vec3(0, 0, 0));
    EXPECT_EQ(batch->vertCount(), 199u) << count;
    EXPECT_EQ(batch->indexCount(), 297) << count;
  }
}

TEST(BBHMutableMesh, VerticesArePlacedByOffsetPositionAndScaleNotRotation) {
  auto batch = makeRef<BBHMutableMesh>();
  auto first = strip(), second = strip();
  second->setPosition(make_vec3(100, 200, 1));
  second->setScale(make_vec3(3, 4, 1));
  second->setRot(make_vec3(0, 0, 45));
  batch->addMeshWithOffset(first.get(), make_vec3(0, 0, 0));
  batch->addMeshWithOffset(second.get(), make_vec3(10, 20, 30));

  const vec3_s p = batch->verts()[4].position;  // the second strip's bottom right, (1, 1, 0) × scale
  EXPECT_FLOAT_EQ(p.x, 10 + 100 + 3);
  EXPECT_FLOAT_EQ(p.y, 20 + 200 + 4);
  // The corner's own z is 0, so only the offset 30 and the position 1 add up.
  EXPECT_FLOAT_EQ(p.z, 31);
  EXPECT_EQ(batch->verts()[4].texcoord.s, 1);
  const std::vector<uint16_t> indexes(batch->indexes(), batch->indexes() + batch->indexCount());
  // No triangle mixes indices from 0 to 3 with indices from 4 to 7, so nothing is drawn between
  // the strips.
  EXPECT_EQ(indexes, (std::vector<uint16_t>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}));
}

TEST(BBHMutableMesh, RemoveAllMeshesEmptiesEveryCount) {
  auto batch = makeRef<BBHMutableMesh>();
  auto quad = strip();
  batch->addMeshWithOffset(quad.get(), make_vec3(0, 0, 0));
  batch->removeAllMeshes();
  EXPECT_EQ(batch->vertCount(), 0u);
  EXPECT_EQ(batch->nextFreeVertIndex(), 0);
  EXPECT_EQ(batch->indexCount(), 0);
  EXPECT_EQ(batch->triangleCount(), 0);
  batch->addMeshWithOffset(quad.get(), make_vec3(0, 0, 0));
  // Without the rewind, the refilled strip would be indexed from vertex 4.
  EXPECT_EQ(batch->indexes()[0], 0);
}

using BBHMutableMeshDrawing = RendererFixture;

TEST_F(BBHMutableMeshDrawing, DrawsEveryStripInOneCall) {
  auto batch = makeRef<BBHMutableMesh>();
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(20, 20), make_vec3(0, 0, 0));
  batch->addMeshWithOffset(quad.get(), make_vec3(50, 50, 0));
  batch->addMeshWithOffset(quad.get(), make_vec3(250, 400, 0));
  auto plain = shader("plain");
  renderer->beginFrame();
  renderer->submitMeshShader(batch.get(), plain.get());
  renderer->endFrame();
  const GLFrame frame = context->readPresentedFrame();
  EXPECT_EQ(frame.pixel(50, 50)[0], 255);
  EXPECT_EQ(frame.pixel(250, 400)[0], 255);
  // This point lies between the two strips and has to stay background.
  EXPECT_EQ(frame.pixel(150, 200)[0], 0);
}

}  // namespace
