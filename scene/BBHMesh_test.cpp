/*
 * Checks meshes in two ways: by inspecting their data directly, and by drawing through a renderer
 * and reading pixels back. The plain tests run without a frame, so a mesh there uses either the
 * clock it was given or zero. The drawing tests share a fixture that supplies the renderer and the
 * context, and they submit between beginFrame and endFrame before reading the presented frame.
 * Shift, a deformation that moves x and records the time it received, makes both the effect and
 * the number of passes observable.
 */
#include "scene/BBHMesh.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/runtime/CallSite.h"
#include "scene/BBHQuad.h"
#include "scene/testing/RendererFixture.h"

namespace {

void expectVec3(vec3_s actual, vec3_s expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(BBHMesh, FullScreenQuadHasTheImageFirstRowAtTheBottom) {
  auto mesh = BBHMesh::quad();
  ASSERT_EQ(mesh->vertCount(), 4u);
  const struct {
    vec3_s position;
    texcoord_s texcoord;
  } expected[] = {{{320, 480, 0}, {1, 0}}, {{0, 480, 0}, {0, 0}}, {{320, 0, 0}, {1, 1}}, {{0, 0, 0}, {0, 1}}};
  for (int i = 0; i < 4; ++i) {
    const vertex_s& v = mesh->verts()[i];
    expectVec3(v.position, expected[i].position);
    EXPECT_EQ(v.texcoord.s, expected[i].texcoord.s) << i;
    EXPECT_EQ(v.texcoord.t, expected[i].texcoord.t) << i;
    EXPECT_EQ(v.color.a, 255);
    expectVec3(v.aux, {0, 0, 0});
  }
}

TEST(BBHMesh, CopyKeepsVerticesShaderAndClockButSitsAtTheOrigin) {
  // The placement, scale and alpha set here all differ from a new mesh's defaults, so carrying any
  // of them over to the copy would fail the checks below.
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(10, 20), make_vec3(160, 240, 5));
  auto shader = makeRef<RecordingShader>("s", 0, nullptr);
  quad->setShader(shader);
  quad->setFrameTime(3);
  quad->setScale(make_vec3(2, 2, 2));
  quad->setAlpha(0.5f);
  quad->verts()[2].aux = make_vec3(7, 8, 9);

  // The cast gives a result only if copy made a BBHQuad rather than a plain BBHMesh.
  auto copy = castRef<BBHQuad>(quad->copy());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->vertCount(), 4u);
  for (int i = 0; i < 4; ++i) expectVec3(copy->verts()[i].position, quad->verts()[i].position);
  expectVec3(copy->verts()[2].aux, {7, 8, 9});
  EXPECT_EQ(copy->shader(), shader);
  EXPECT_EQ(copy->frameTime(), 3);
  expectVec3(copy->position(), {0, 0, 0});
  expectVec3(copy->scale(), {1, 1, 1});
  EXPECT_EQ(copy->alpha(), 1);
  EXPECT_EQ(copy->size().x, 1);
  // Writing through the copy shows that the two meshes do not share vertex storage.
  copy->verts()[0].position.x = 99;
  EXPECT_NE(quad->verts()[0].position.x, 99);
}

TEST(BBHMesh, CopyHasItsOwnAttributes) {
  auto mesh = BBHMesh::quad();
  mesh->setAttributeForKey(NSString::stringWithUTF8String("a"), "note");
  auto copy = castRef<BBHMesh>(mesh->copy());
  // One existing key is overwritten with null and one new key is added, so a shared attribute
  // store would show up in the source mesh either way.
  copy->setAttributeForKey(nullptr, "note");
  copy->setAttributeForKey(NSString::stringWithUTF8String("b"), "other");
  EXPECT_NE(mesh->attributeForKey("note"), nullptr);
  EXPECT_EQ(mesh->attributeForKey("other"), nullptr);
  EXPECT_EQ(castRef<BBHMesh>(BBHMesh::quad()->copy())->attributeKeys(), nullptr);
}

TEST(BBHMesh, Descriptions) {
  auto mesh = makeRef<BBHMesh>();
  mesh->setPosition(make_vec3(1.5f, 2, 3));
  EXPECT_EQ(mesh->description(), "<BBHMesh: pos = (1.500000,2.000000,3.000000),  size = (1.000000,1.000000)>");
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(100.9f, 50), make_vec3(160.7f, -240.5f, 0));
  quad->setAlpha(0.3f);
  // The quad's text drops fractions toward zero: 160.7 becomes 160, -240.5 becomes -240 and 100.9
  // becomes 100.
  EXPECT_EQ(quad->description(), "<BBHQuad: pos = 160,-240 size = 100,50 alpha=0.3>");
}

TEST(BBHMesh, ChildrenAndParent) {
  auto parent = makeRef<BBHMesh>(), first = makeRef<BBHMesh>(), second = makeRef<BBHMesh>();
  parent->addChild(first);
  parent->addChild(second);
  EXPECT_EQ(first->parent(), parent);
  first->removeFromParent();
  ASSERT_EQ(parent->children().size(), 1u);
  EXPECT_EQ(parent->children()[0], second);
  EXPECT_EQ(first->parent(), parent);  // the link is left as it was
  // A mesh that never had a parent takes the early return.
  makeRef<BBHMesh>()->removeFromParent();
  parent->removeAllChildren();
  EXPECT_TRUE(parent->children().empty());
}

TEST(BBHMesh, ScriptsReachItsShaderAndChildrenByName) {
  const auto mesh = makeRef<BBHMesh>(), child = makeRef<BBHMesh>();
  const auto shader = makeRef<RecordingShader>("named", 0, nullptr);
  mesh->setValueForKey(shader, "shader");
  EXPECT_EQ(mesh->shader(), shader);
  EXPECT_EQ(mesh->valueForKey("shader"), shader);
  static CallSite<void(Ref<BBHMesh>)> addChild("addChild:");
  addChild(mesh.get(), child);
  const auto children = castRef<NSArray>(mesh->valueForKey("children"));
  ASSERT_TRUE(children);
  EXPECT_TRUE(children->isEqual(NSArray::arrayWithObject(child).get()));
  for (const char* selector : {"removeFromParent", "removeAllChildren"}) {
    EXPECT_TRUE(mesh->respondsToSelector(Selector(selector))) << selector;
  }
  // The children are registered with a getter alone, so scripts change the list through the add
  // and remove methods.
  EXPECT_FALSE(mesh->respondsToSelector(Selector("setChildren:")));
}

TEST(BBHMesh, AffineTransformMapsXAndYOnly) {
  auto mesh = BBHMesh::quad();
  mesh->verts()[3].position = make_vec3(1, 2, 3);
  // For the point (1, 2, 3), x becomes 0·1 - 1·2 + 10 = 8 and y becomes 1·1 + 0·2 + 20 = 21, while
  // z stays 3.
  mesh->applyAffineTransform(0, 1, -1, 0, 10, 20);  // a quarter turn, then a shift
  expectVec3(mesh->verts()[3].position, {8, 21, 3});
}

// Adds a fixed amount to x in place, so several instances accumulate within a pass, and keeps one
// time entry per call.
class Shift : public BBHDeformFunc {
 public:
  explicit Shift(float by) : by_(by) {}
  void applyToBufferCountTime(vertex_s* buffer, uint32_t count, double time) override {
    times.push_back(time);
    for (uint32_t i = 0; i < count; ++i) buffer[i].position.x += by_;
  }
  std::vector<double> times;

 private:
  float by_;
};

TEST(BBHMesh, DeformationsWorkOnAFreshCopyInOrderWithTheMeshClock) {
  auto mesh = BBHMesh::quad();
  mesh->setFrameTime(2.5);
  auto one = makeRef<Shift>(1.0f), ten = makeRef<Shift>(10.0f);
  const std::vector<Ref<BBHDeformFunc>> deformations{one, ten};
  mesh->applyDeformations(deformations);
  // The second pass again gives 320 + 1 + 10 = 331; working on the already deformed buffer would
  // give 342.
  mesh->applyDeformations(deformations);

  ASSERT_EQ(mesh->deformedVerts().size(), 4u);
  EXPECT_EQ(mesh->deformedVerts()[0].position.x, 331);  // refreshed from the vertices, not stacked
  EXPECT_EQ(mesh->verts()[0].position.x, 320);
  EXPECT_EQ(one->times, (std::vector<double>{2.5, 2.5}));

  // An empty list returns before the refresh, so the previous result stays in the buffer.
  mesh->applyDeformations({});
  EXPECT_EQ(mesh->deformedVerts()[0].position.x, 331);
}

TEST(BBHMesh, MeshWithoutVerticesIsNeverDeformed) {
  auto mesh = makeRef<BBHMesh>();
  auto shift = makeRef<Shift>(1.0f);
  mesh->applyDeformations({shift});
  EXPECT_TRUE(mesh->deformedVerts().empty());
  EXPECT_TRUE(shift->times.empty());
}

// A new mesh starts with a clock of -1, which defers to the current renderer, and with no renderer
// the answer is 0.
TEST(BBHMesh, ClockOutsideAFrameIsZero) { EXPECT_EQ(makeRef<BBHMesh>()->frameTime(), 0); }

using BBHMeshDrawing = RendererFixture;

TEST_F(BBHMeshDrawing, TransformPlacesRotatesAndScales) {
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(20, 10), make_vec3(100, 100, 0));
  quad->setColor(make_color(255, 255, 255, 255));
  quad->setScale(make_vec3(2, 2, 1));
  // The quad therefore spans x from 90 to 110 and y from 80 to 120. The probes at 117 and 108 fall
  // inside, those at 123 and 113 outside. Without the turn it would be 40 wide and 20 high, and
  // the results at 117 and 113 would swap.
  quad->setRot(make_vec3(0, 0, 90));  // 20 × 10 turned upright, then doubled: 20 wide, 40 high
  auto plain = shader("plain");
  renderer->beginFrame();
  renderer->submitMeshShader(quad.get(), plain.get());
  renderer->endFrame();
  const GLFrame frame = context->readPresentedFrame();
  EXPECT_EQ(frame.pixel(100, 100)[0], 255);
  EXPECT_EQ(frame.pixel(100, 117)[0], 255);
  EXPECT_EQ(frame.pixel(100, 123)[0], 0);
  EXPECT_EQ(frame.pixel(108, 100)[0], 255);
  EXPECT_EQ(frame.pixel(113, 100)[0], 0);
}

TEST_F(BBHMeshDrawing, BindPrefersTheDeformedCopy) {
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(20, 20), make_vec3(50, 50, 0));
  // The original vertices stay around the centre, so the quad would cover x from 40 to 60; the
  // deformed ones move it to 140 to 160. Pixels at 50 and 150 tell which buffer was drawn.
  quad->applyDeformations({makeRef<Shift>(100.0f)});
  auto plain = shader("plain");
  renderer->beginFrame();
  renderer->submitMeshShader(quad.get(), plain.get());
  renderer->endFrame();
  const GLFrame frame = context->readPresentedFrame();
  EXPECT_EQ(frame.pixel(50, 50)[0], 0);
  EXPECT_EQ(frame.pixel(150, 50)[0], 255);
}

}  // namespace
