/*
 * Runs whole frames through BBHRenderer and checks what was drawn, in which order, and what is
 * left afterwards. The fixture supplies the renderer, its context and layer, and a log to which
 * its shaders add a record per draw. endFrame flushes the queues, presents and moves the mesh
 * count to lastMeshCount, so those results are read after it. Mode and alert tests pass a null
 * context because they open no frame, and the release test makes contexts of its own.
 */
#include "scene/BBHRenderer.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSValue.h"
#include "scene/BBHQuad.h"
#include "scene/testing/RendererFixture.h"

namespace {

std::array<uint8_t, 4> pixelAt(const GLFrame& frame, int32_t x, int32_t y) {
  const uint8_t* p = frame.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

using BBHRendererTest = RendererFixture;

TEST_F(BBHRendererTest, FrameRendersAndReadsBackKnownPixels) {
  renderer->setClearColor(make_color(0, 0, 255, 255));
  // Centred on (160, 240), the quad covers x 110 to 210 and y 215 to 265. Two red samples lie a
  // few pixels inside opposite corners; two blue ones lie 5 pixels above and 5 to the right.
  auto quad = BBHQuad::quadWithSizePosition(make_vec2(100, 50), make_vec3(160, 240, 0));
  quad->setColor(make_color(255, 0, 0, 255));
  auto drawing = shader("plain");

  renderer->beginFrame();
  renderer->submitMeshShader(quad.get(), drawing.get());
  renderer->endFrame();

  const GLFrame frame = context->readPresentedFrame();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 480);
  const std::array<uint8_t, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  EXPECT_EQ(pixelAt(frame, 160, 240), red);
  EXPECT_EQ(pixelAt(frame, 112, 217), red);  // near the top left corner, y downwards
  EXPECT_EQ(pixelAt(frame, 207, 262), red);
  EXPECT_EQ(pixelAt(frame, 160, 210), blue);
  EXPECT_EQ(pixelAt(frame, 215, 240), blue);
  EXPECT_EQ(pixelAt(frame, 0, 0), blue);
}

TEST_F(BBHRendererTest, BatchesDrawInSortOrderEachInSubmissionOrder) {
  // 5, -1 and 3 are created and first submitted out of sort order, so neither of those orders can
  // pass for sorting.
  auto five = shader("5", 5), minusOne = shader("-1", -1), three = shader("3", 3);
  auto a = BBHMesh::quad(), b = BBHMesh::quad(), c = BBHMesh::quad(), d = BBHMesh::quad(), e = BBHMesh::quad();

  renderer->beginFrame();
  renderer->submitMeshShader(a.get(), five.get());
  renderer->submitMeshShader(b.get(), minusOne.get());
  renderer->submitMeshShader(c.get(), three.get());
  renderer->submitMeshShader(d.get(), minusOne.get());
  renderer->submitMeshShader(e.get(), five.get());
  EXPECT_TRUE(log.empty());
  renderer->endFrame();

  EXPECT_EQ(log, (std::vector<DrawRecord>{
                     {"-1", b.get()}, {"-1", d.get()}, {"3", c.get()}, {"5", a.get()}, {"5", e.get()}}));
  EXPECT_EQ(renderer->lastMeshCount(), 5);
}

TEST_F(BBHRendererTest, MeshSubmittedTwiceDrawsTwice) {
  auto plain = shader("plain");
  auto mesh = BBHMesh::quad();
  renderer->beginFrame();
  renderer->submitMeshShader(mesh.get(), plain.get());
  // The queue is no longer empty here, so it is not listed as dirty a second time; the two draws
  // come from two entries in one queue.
  renderer->submitMeshShader(mesh.get(), plain.get());
  renderer->endFrame();
  EXPECT_EQ(log, (std::vector<DrawRecord>{{"plain", mesh.get()}, {"plain", mesh.get()}}));
}

TEST_F(BBHRendererTest, ImmediateModesDrawAtSubmissionAndQueueNothing) {
  for (int32_t mode : {BBHRenderer::kImmediate2DMode, BBHRenderer::k3DMode}) {
    log.clear();
    auto plain = shader("plain");
    auto mesh = BBHMesh::quad();
    renderer->setRenderingMode(mode);
    renderer->beginFrame();
    renderer->submitMeshShader(mesh.get(), plain.get());
    EXPECT_EQ(log.size(), 1u) << "mode " << mode;
    // Neither this flush nor the one in endFrame may draw again: immediate drawing leaves no dirty
    // queue.
    renderer->flush();
    renderer->endFrame();
    EXPECT_EQ(log.size(), 1u) << "mode " << mode;
    EXPECT_TRUE(renderer->shaderQueues().empty()) << "mode " << mode;
  }
}

TEST_F(BBHRendererTest, NilAndUnknownModeSubmissionsAreDropped) {
  auto plain = shader("plain");
  auto mesh = BBHMesh::quad();
  renderer->beginFrame();
  renderer->submitMeshShader(nullptr, plain.get());
  renderer->submitMeshShader(mesh.get(), nullptr);
  // Mode 7 counts as 3D for the setup hook, but submission has no case for it, so the mesh is not
  // drawn. The two null submissions return before the count.
  renderer->setRenderingMode(7);
  renderer->submitMeshShader(mesh.get(), plain.get());
  renderer->endFrame();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(renderer->lastMeshCount(), 1);  // the unknown mode still counted it
}

class HookCountingRenderer : public BBHRenderer {
 public:
  using BBHRenderer::BBHRenderer;
  void setupStateFor2DRendering() override { ++twoD; }
  void setupStateFor3DRendering() override { ++threeD; }
  int twoD = 0, threeD = 0;
};

TEST(BBHRendererModes, SettingTheCurrentModeCallsNoHook) {
  // No context is needed, as changing the mode makes no GL call itself and these hooks just count.
  auto renderer = makeRef<HookCountingRenderer>(nullptr, nullptr);
  struct Step {
    int32_t mode;
    int twoD, threeD;
  };
  // Running totals after each step. The first step asks for the starting mode 0 and calls nothing;
  // going from 1 to 0 calls the 2D hook again although both are 2D; 3 lies above k3DMode and takes
  // the 3D hook.
  const Step steps[] = {{0, 0, 0}, {2, 0, 1}, {2, 0, 1}, {1, 1, 1}, {1, 1, 1}, {0, 2, 1}, {3, 2, 2}};
  for (const auto& step : steps) {
    renderer->setRenderingMode(step.mode);
    EXPECT_EQ(renderer->renderingMode(), step.mode);
    EXPECT_EQ(renderer->twoD, step.twoD) << "after mode " << step.mode;
    EXPECT_EQ(renderer->threeD, step.threeD) << "after mode " << step.mode;
  }
}

TEST_F(BBHRendererTest, EmptyFramePresentsTheClearedFrame) {
  renderer->setClearColor(make_color(0, 255, 0, 255));
  renderer->beginFrame();
  EXPECT_EQ(BBHRenderer::currentRenderer(), renderer.get());
  renderer->endFrame();
  EXPECT_EQ(BBHRenderer::currentRenderer(), nullptr);
  EXPECT_EQ(renderer->lastMeshCount(), 0);
  const GLFrame frame = context->readPresentedFrame();
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(pixelAt(frame, 10, 10), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(BBHRendererTest, MeshClockFollowsTheFrameUntilSetItself) {
  auto mesh = BBHMesh::quad();
  renderer->setFrameTime(12.5);
  renderer->beginFrame();
  EXPECT_EQ(mesh->frameTime(), 12.5);
  // Zero is a time like any other here, so it must override the frame's 12.5 instead of reading as
  // unset.
  mesh->setFrameTime(0);
  EXPECT_EQ(mesh->frameTime(), 0);
  renderer->endFrame();
}

TEST_F(BBHRendererTest, MeshIsCurrentOnlyWhileBound) {
  auto mesh = BBHMesh::quad();
  renderer->beginFrame();
  mesh->bind();
  EXPECT_EQ(renderer->currentMesh(), mesh);
  mesh->unbind();
  EXPECT_EQ(renderer->currentMesh(), nullptr);
  renderer->endFrame();
}

TEST_F(BBHRendererTest, IncompleteFramebufferRefusesTheFrame) {
  NSLogCapture logged;
  // The layer's size is taken up when the framebuffer is created, so the change needs
  // recreateFramebuffer to have an effect.
  layer->setSize(0, 0);
  renderer->recreateFramebuffer();
  auto plain = shader("plain");
  auto mesh = BBHMesh::quad();

  renderer->beginFrame();
  renderer->submitMeshShader(mesh.get(), plain.get());
  renderer->endFrame();

  EXPECT_TRUE(log.empty());
  EXPECT_EQ(renderer->lastMeshCount(), 0);
  EXPECT_TRUE(context->readPresentedFrame().empty());
  EXPECT_EQ(BBHRenderer::currentRenderer(), nullptr);
  // A second refused frame, to show that refusal itself logs nothing.
  renderer->beginFrame();
  renderer->endFrame();
  // GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES, logged by the one failed creation only
  EXPECT_EQ(logged.lines(), std::vector<std::string>{"failed to make complete framebuffer object 8cd6"});

  layer->setSize(320, 480);
  // Refusal is decided anew at each beginFrame, so a complete framebuffer is enough to draw again.
  renderer->recreateFramebuffer();
  renderer->beginFrame();
  renderer->submitMeshShader(mesh.get(), plain.get());
  renderer->endFrame();
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(BBHRendererTest, QueueGoesWithTheLastOtherHolderOfItsShader) {
  auto kept = shader("kept");
  auto passing = shader("passing");
  Weak<BBHShader> passingLink(passing);
  auto mesh = BBHMesh::quad();
  // While the test holds both shaders their retain counts stay above 1, and the queues survive the
  // end of each frame.
  for (int frame = 0; frame < 2; ++frame) {
    renderer->beginFrame();
    renderer->submitMeshShader(mesh.get(), kept.get());
    renderer->submitMeshShader(mesh.get(), passing.get());
    renderer->endFrame();
  }
  EXPECT_EQ(renderer->shaderQueues().size(), 2u);

  // The queue now has the last reference; endFrame finds a retain count of 1 and drops queue and
  // shader together.
  passing = nullptr;
  renderer->beginFrame();
  renderer->submitMeshShader(mesh.get(), kept.get());
  renderer->endFrame();

  EXPECT_TRUE(passingLink.expired());
  ASSERT_EQ(renderer->shaderQueues().size(), 1u);
  EXPECT_EQ(renderer->shaderQueues()[0]->shader(), kept);
}

TEST_F(BBHRendererTest, ScriptsReachTheClearColorAndTheCurrentMeshByName) {
  renderer->setValueForKey(NSValue::valueWithValue(make_color(10, 20, 30, 255)), "clearColor");
  EXPECT_EQ(renderer->clearColor().g, 20);
  rgba_s read{};
  ASSERT_TRUE(castRef<NSValue>(renderer->valueForKey("clearColor"))->getValue(&read));
  EXPECT_EQ(read.b, 30);
  auto mesh = BBHMesh::quad();
  renderer->setValueForKey(mesh, "currentMesh");
  EXPECT_EQ(renderer->valueForKey("currentMesh"), mesh);
  Weak<BBHMesh> link(mesh);
  // The property has weak storage: with the last owner gone the mesh dies and the key reads as
  // nil.
  mesh = nullptr;
  EXPECT_TRUE(link.expired()) << "the renderer does not own its current mesh";
  EXPECT_FALSE(renderer->valueForKey("currentMesh"));
}

TEST(BBHRendererRelease, UnsetsItsContextOnlyWhenItWasCurrent) {
  // Which context is current when the renderer goes.
  for (const char* before : {"own", "other", "none"}) {
    SCOPED_TRACE(before);
    const auto own = GLHeadlessContext::create(), other = GLHeadlessContext::create();
    ASSERT_TRUE(own && other);
    auto renderer = makeRef<BBHRenderer>(own, makeRef<GLLayer>());
    // This makes the renderer's context current, so the case under test is set up after it.
    renderer->recreateFramebuffer();
    const std::string which = before;
    GLContext* const current = which == "own" ? own.get() : which == "other" ? other.get() : nullptr;
    GLContext::setCurrentContext(current);
    // The destructor switches to its own context to release GL names, then restores the previous
    // one; if that was its own, no context is left current.
    renderer = nullptr;
    EXPECT_EQ(GLContext::currentContext(), which == "other" ? other.get() : nullptr);
    GLContext::setCurrentContext(nullptr);
  }
}

// Holds back the click callback so that a test can press the button later, even after the renderer
// is gone.
class RecordingPresenter : public BBHAlertPresenter {
 public:
  void showAlert(const BBHAlert& alert, std::function<void(int32_t)> clicked) override {
    alerts.push_back(alert);
    click = std::move(clicked);
  }
  std::vector<BBHAlert> alerts;
  std::function<void(int32_t)> click;
};

TEST(BBHRendererAlert, OneGLErrorAlertAtATime) {
  auto renderer = makeRef<BBHRenderer>(nullptr, nullptr);
  auto presenter = makeRef<RecordingPresenter>();
  renderer->setAlertPresenter(presenter);

  renderer->showOpenGLErrorFunction(1280, "glBindTexture");
  // Dropped, not queued: the first alert is still showing.
  renderer->showOpenGLErrorFunction(1281, "glDrawArrays");
  ASSERT_EQ(presenter->alerts.size(), 1u);
  const BBHAlert& alert = presenter->alerts[0];
  EXPECT_EQ(alert.title, "OpenGL Error");
  EXPECT_EQ(alert.message, "1280 glBindTexture");
  EXPECT_EQ(alert.buttonTitle, "Ok");
  EXPECT_EQ(alert.tag, 100);
  EXPECT_TRUE(renderer->showingErrorAlert());

  // The button index is ignored; any click lowers the flag and lets the next error through.
  presenter->click(0);
  EXPECT_FALSE(renderer->showingErrorAlert());
  renderer->showOpenGLErrorFunction(1281, "glDrawArrays");
  EXPECT_EQ(presenter->alerts.size(), 2u);
}

TEST(BBHRendererAlert, ClickAfterTheRendererWentIsHarmless) {
  auto presenter = makeRef<RecordingPresenter>();
  {
    auto renderer = makeRef<BBHRenderer>(nullptr, nullptr);
    renderer->setAlertPresenter(presenter);
    // The callback kept by the presenter has a weak link, so it does not keep the renderer alive
    // past this block, and a later click finds nothing to call.
    renderer->showOpenGLErrorFunction(1280, "glClear");
  }
  presenter->click(0);
  EXPECT_EQ(presenter->alerts.size(), 1u);
}

}  // namespace
