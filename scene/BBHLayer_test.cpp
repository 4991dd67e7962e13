/*
 * Checks layers by what reaches GL and the renderer. Probe children record the screen point where
 * their origin falls and submit a mesh, and the fixture's log tells in which order meshes were
 * drawn. From these the tests check the projection, the stacking of content around a layer, the
 * offsets of nested entities and the cases where nothing is drawn, and also that matrices and
 * modes are restored afterwards.
 */
#include "scene/BBHLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/testing/RendererFixture.h"

namespace {

using Matrix = std::array<GLfloat, 16>;

// GL returns matrices column by column, so element [column * 4 + row] holds a given cell and 12 to
// 14 hold the translation.
Matrix matrix(GLenum which) {
  Matrix m;
  glGetFloatv(which, m.data());
  return m;
}

// Where the entity's origin lands on the 320 × 480 screen, y down, with the matrices current now.
vec2_s screenPointOfOrigin() {
  const Matrix p = matrix(GL_PROJECTION_MATRIX), mv = matrix(GL_MODELVIEW_MATRIX);
  // The origin is (0, 0, 0, 1), so multiplying it by the model-view matrix just picks out the
  // fourth column.
  const GLfloat eye[4] = {mv[12], mv[13], mv[14], mv[15]};
  GLfloat clip[4];
  for (int row = 0; row < 4; ++row) {
    clip[row] = p[row] * eye[0] + p[4 + row] * eye[1] + p[8 + row] * eye[2] + p[12 + row] * eye[3];
  }
  // Dividing by w gives -1 to 1 on both axes. GL's y points up, so it is flipped: clip y of +1
  // becomes screen y 0, and -1 becomes 480.
  return {(clip[0] / clip[3] + 1) / 2 * 320, (1 - clip[1] / clip[3]) / 2 * 480};
}

// A child that notes where it is drawn and submits its mesh there.
class Probe : public BBHGameEntity {
 public:
  Probe(vec3_s position, Ref<BBHShader> shader = nullptr) : BBHGameEntity(nullptr), shader_(std::move(shader)) {
    setPos(position);
  }
  void drawWithRenderer(BBHRenderer* renderer) override {
    // Read during the draw, since the matrices that place the probe are gone once the walk moves
    // on.
    drawnAt = screenPointOfOrigin();
    if (shader_) renderer->submitMeshShader(mesh.get(), shader_.get());
  }
  // Starts off the screen, so a probe that was never drawn can't match an expected point.
  vec2_s drawnAt{-1, -1};
  // The probe owns its mesh while the renderer works with a bare pointer; the same pointer
  // identifies the mesh in the log.
  Ref<BBHMesh> mesh = BBHMesh::quad();

 private:
  Ref<BBHShader> shader_;
};

class BBHLayerTest : public RendererFixture {
 protected:
  static Ref<BBHLayer> layer(Ref<NSDictionary> settings) { return BBHLayer::create(nullptr, std::move(settings)); }

  Ref<Probe> probe(const Ref<BBHLayer>& parent, vec3_s position, Ref<BBHShader> drawing = nullptr) {
    auto child = makeRef<Probe>(position, std::move(drawing));
    parent->addChild(child);
    parent->attachNewChildren();
    return child;
  }
};

TEST_F(BBHLayerTest, SettingsChooseTheModeAndProjection) {
  struct Case {
    const char* renderingMode;
    int32_t mode;
  };
  // The last two cases, an unknown word and an absent key, both fall back to batched 2D.
  const Case cases[] = {{"2d", 0}, {"2D IMMEDIATE", 1}, {"2d immediate", 1}, {"3D", 2}, {"3d", 2}, {"4d", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    const auto entries = NSMutableDictionary::dictionary();
    if (c.renderingMode) entries->setObjectForKey(id(NSString::stringWithUTF8String(c.renderingMode)), id("renderingMode"_ns));
    EXPECT_EQ(layer(entries)->mode(), c.mode) << (c.renderingMode ? c.renderingMode : "absent");
  }
  // The position has only two numbers; z is expected to be 0.
  const auto configured = layer(NSDictionary::dictionaryWithEntries(
      {{"position", NSArray::arrayWithObjects({10, 20})}, {"zNear", 1}, {"zFar", 100}, {"fieldOfView", 30},
       {"translatesChildrenIn2dMode", NSNumber::numberWithBool(true)}}));
  EXPECT_EQ(configured->pos().x, 10);
  EXPECT_EQ(configured->pos().y, 20);
  EXPECT_EQ(configured->pos().z, 0);
  EXPECT_EQ(configured->zNear(), 1);
  EXPECT_EQ(configured->zFar(), 100);
  EXPECT_EQ(configured->fieldOfView(), 30);
  EXPECT_TRUE(configured->translatesChildrenIn2dMode());
  EXPECT_FALSE(layer(nullptr)->translatesChildrenIn2dMode());
}

TEST_F(BBHLayerTest, ThreeDLayerDrawsItsPlaneWhere2DDrawingWould) {
  const auto scene = layer(NSDictionary::dictionaryWithEntries({{"renderingMode", "3d"}}));
  // The centre, two opposite corners and one lopsided point. A mirrored axis would leave the
  // centre in place but move (40, 400) to x 280 or y 80.
  const vec3_s points[] = {{160, 240, 0}, {0, 0, 0}, {320, 480, 0}, {40, 400, 0}};
  std::vector<Ref<Probe>> probes;
  for (const vec3_s& point : points) probes.push_back(probe(scene, point));

  renderer->beginFrame();
  // Taken before the offset below, so the comparison after the draw shows that the layer popped
  // exactly what it pushed.
  const Matrix projection2D = matrix(GL_PROJECTION_MATRIX), modelView2D = matrix(GL_MODELVIEW_MATRIX);
  glTranslatef(50, 30, 0);  // a camera offset above the layer, which 3D ignores
  scene->drawWithRenderer(renderer.get());
  glTranslatef(-50, -30, 0);
  EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projection2D);
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelView2D);
  GLint matrixMode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  EXPECT_EQ(matrixMode, GL_MODELVIEW);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_EQ(renderer->renderingMode(), BBHRenderer::kBatched2DMode);
  renderer->endFrame();

  for (size_t i = 0; i < probes.size(); ++i) {
    EXPECT_NEAR(probes[i]->drawnAt.x, points[i].x, 0.01) << i;
    EXPECT_NEAR(probes[i]->drawnAt.y, points[i].y, 0.01) << i;
  }
  // 240 / tan(22.5°): the distance at which half the view height covers 240 points.
  EXPECT_FLOAT_EQ(scene->worldDistance(), 579.41138f);
  // No projection value was given, so the defaults have been stored in the layer itself.
  EXPECT_EQ(scene->zNear(), 400);
  EXPECT_EQ(scene->zFar(), 7000);
  EXPECT_EQ(scene->fieldOfView(), 45);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BBHLayerTest, ThreeDProjectionIsThePerspectiveOfTheLayer) {
  struct Case {
    float fieldOfView, zNear, zFar;                           // settings
    float projectedFieldOfView, projectedNear, projectedFar;  // what is drawn with
  };
  const Case cases[] = {
      {30, 100, 2000, 30, 100, 2000},
      {60, 0, 0, 60, 400, 7000},      // only a field of view: no frustum at a zero near plane
      {0, 100, 2000, 45, 100, 2000},  // only a depth range: no frustum at a zero angle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fieldOfView);
    const auto scene = layer(NSDictionary::dictionaryWithEntries(
        {{"renderingMode", "3d"}, {"fieldOfView", c.fieldOfView}, {"zNear", c.zNear}, {"zFar", c.zFar}}));
    // Called without a draw, so the test has to pop both matrices itself, after reading the
    // projection.
    scene->set3D(nullptr);
    const Matrix projection = matrix(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The vertical scale is the cotangent of half the angle, about 1.732 for 60°. The horizontal
    // one is 1.5 times that, because the aspect is 2/3.
    const float cotangent = float(1 / std::tan(double(c.projectedFieldOfView) * M_PI / 360));
    EXPECT_NEAR(projection[5], cotangent, 1e-5);
    EXPECT_NEAR(projection[0], cotangent * 1.5f, 1e-5);
    const float n = c.projectedNear, f = c.projectedFar;
    // Depth terms of a frustum: near 100 and far 2000 give about -1.105 here and -210.5 below.
    EXPECT_NEAR(projection[10], -(f + n) / (f - n), 1e-5);
    EXPECT_NEAR(projection[14], -2 * f * n / (f - n), 1e-2);
    EXPECT_EQ(projection[11], -1);
    // The substitutes serve the projection only: a layer given just an angle of 60 still reports
    // zero for both planes.
    EXPECT_EQ(scene->zNear(), c.zNear);
    EXPECT_EQ(scene->zFar(), c.zFar);
    EXPECT_EQ(scene->fieldOfView(), c.fieldOfView);
  }
}

TEST_F(BBHLayerTest, SubtreeIsDrawnBetweenTwoFlushes) {
  struct Case {
    const char* renderingMode;
    int32_t mode;
  };
  const Case cases[] = {{"2d", BBHLayer::kBatched2DMode},
                        {"2d immediate", BBHLayer::kImmediate2DMode},
                        {"3d", BBHLayer::k3DMode}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    log.clear();
    // In batched mode lower numbers draw first. Sorted together these would come out as after,
    // second, first, before, so only the flushes around the layer can keep "before" and "after" at
    // the ends.
    auto before = shader("before", 5), first = shader("first", 3), second = shader("second", -1),
         after = shader("after", -5);
    const auto content = layer(NSDictionary::dictionaryWithEntries({{"renderingMode", c.renderingMode}}));
    const auto one = probe(content, {0, 0, 0}, first), two = probe(content, {0, 0, 0}, second);
    const auto earlier = BBHMesh::quad(), later = BBHMesh::quad();

    renderer->beginFrame();
    renderer->submitMeshShader(earlier.get(), before.get());
    content->drawWithRenderer(renderer.get());
    EXPECT_EQ(renderer->renderingMode(), BBHRenderer::kBatched2DMode);
    renderer->submitMeshShader(later.get(), after.get());
    renderer->endFrame();

    const std::vector<DrawRecord> batched{
        {"before", earlier.get()}, {"second", two->mesh.get()}, {"first", one->mesh.get()}, {"after", later.get()}};
    // Immediate and 3D drawing ignore the numbers and keep the order in which the children were
    // added.
    const std::vector<DrawRecord> inTreeOrder{
        {"before", earlier.get()}, {"first", one->mesh.get()}, {"second", two->mesh.get()}, {"after", later.get()}};
    EXPECT_EQ(log, c.mode == BBHLayer::kBatched2DMode ? batched : inTreeOrder);
  }
}

// Drawn by the tree's own walk, as in a game: the walk applies each child's transform, the
// layer's too, before the child draws.
TEST_F(BBHLayerTest, ImmediateLayerInATreeOffsetsItsChildrenOnlyWhenAsked) {
  struct Case {
    bool translates;
    vec3_s groupPosition;  // an ordinary entity above the layer, whose transform stays in force
    vec2_s drawnAt;
  };
  // In the last case the group, the layer and the child add up: 100 + 10 + 5 = 115 and 50 + 20 + 6
  // = 76. Without translation the layer's (10, 20) drops out, leaving (105, 56).
  const Case cases[] = {
      {false, {0, 0, 0}, {5, 6}},
      {true, {0, 0, 0}, {15, 26}},
      {false, {100, 50, 0}, {105, 56}},
      {true, {100, 50, 0}, {115, 76}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.translates << " under " << c.groupPosition.x);
    const auto root = makeRef<BBHGameEntity>(id()), group = makeRef<BBHGameEntity>(id());
    group->setPos(c.groupPosition);
    const auto content = layer(NSDictionary::dictionaryWithEntries(
        {{"renderingMode", "2d immediate"}, {"position", NSArray::arrayWithObjects({10, 20, 0})},
         {"translatesChildrenIn2dMode", NSNumber::numberWithBool(c.translates)}}));
    const auto child = probe(content, {5, 6, 0});
    root->addChild(group);
    root->attachNewChildren();
    group->addChild(content);
    group->attachNewChildren();
    renderer->beginFrame();
    const Matrix modelView = matrix(GL_MODELVIEW_MATRIX);
    // Starts at the root, not the layer, so that the layer's applyTransform takes part.
    root->drawWithRenderer(renderer.get());
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelView);
    renderer->endFrame();
    EXPECT_NEAR(child->drawnAt.x, c.drawnAt.x, 1e-3);
    EXPECT_NEAR(child->drawnAt.y, c.drawnAt.y, 1e-3);
  }
}

TEST_F(BBHLayerTest, HiddenOrUntimelyLayerDrawsNothingAndFlushesNothing) {
  struct Case {
    bool visible;
    double spawnTime, removalTime;
  };
  // Against a frame time of 10, the first layer is hidden, the second spawns at 11 and the third
  // was removed at 9.
  const Case cases[] = {{false, 0, 100}, {true, 11, 100}, {true, 0, 9}};
  for (const Case& c : cases) {
    log.clear();
    const auto content = layer(NSDictionary::dictionaryWithEntries(
        {{"renderingMode", "3d"}, {"spawnTime", c.spawnTime}, {"removalTime", c.removalTime}}));
    content->setVisible(c.visible);
    auto drawing = shader("inside"), queued = shader("queued");
    const auto child = probe(content, {0, 0, 0}, drawing);
    const auto earlier = BBHMesh::quad();
    renderer->beginFrame();
    renderer->setFrameTime(10);
    renderer->submitMeshShader(earlier.get(), queued.get());
    content->drawWithRenderer(renderer.get());
    // The mesh queued earlier is still waiting, which shows that the layer returned before its
    // first flush. Ending the frame then draws that mesh alone.
    EXPECT_TRUE(log.empty());
    renderer->endFrame();
    EXPECT_EQ(log, (std::vector<DrawRecord>{{"queued", earlier.get()}}));
  }
}

TEST_F(BBHLayerTest, GameMakesLayersByClassName) {
  Class* cls = NSClassFromString("BBHLayer");
  ASSERT_TRUE(cls);
  const Method* maker = cls->classMethod(Selector("initWithGame:settings:"));
  ASSERT_TRUE(maker);
  EXPECT_EQ(maker->returnType, "@");
  EXPECT_EQ(maker->argumentTypes, (std::vector<std::string>{"@", "@"}));
  const auto settings = NSDictionary::dictionaryWithEntries({{"name", "Columns"}, {"renderingMode", "3D"}});
  NSObject* arguments[] = {nullptr, settings.get()};
  // Each slot points to the variable holding an argument, not to the object itself.
  void* slots[] = {&arguments[0], &arguments[1]};
  id made;
  maker->invoke(cls, slots, &made);
  const auto made3D = castRef<BBHLayer>(made);
  ASSERT_TRUE(made3D);
  EXPECT_EQ(made3D->mode(), BBHLayer::k3DMode);
  EXPECT_EQ(made3D->name()->utf8(), "Columns");
  // A layer counts as its own current layer, even with no parent.
  EXPECT_EQ(made3D->currentLayer(), made3D);
}

}  // namespace
