/*
 * Drives headless contexts through real EGL and GL, so it needs a working driver. The fixture
 * builds a framebuffer in the layer's size and makes its context current; drawing is then checked
 * on the frame read back, top row first. The last two tests use no fixture and look only at which
 * context is current.
 */
#include "platform/gl/GLHeadlessContext.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/gl/GLFrameFile.h"
#include "platform/gl/GLFramebufferFunctions.h"
#include "platform/graphics/PNGCodec.h"

namespace {

// A context with a framebuffer whose colour storage comes from a 320 × 480 layer, as a view has it.
class GLHeadlessContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = GLHeadlessContext::create();
    ASSERT_TRUE(context);
    // The context must be current before the first GL call, since the names generated below belong
    // to it.
    ASSERT_TRUE(GLContext::setCurrentContext(context.get()));
    const auto& fbo = glFramebufferFunctions();
    fbo.genFramebuffers(1, &framebuffer);
    fbo.genRenderbuffers(1, &colour);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, colour);
    ASSERT_TRUE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, layer.get()));
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour);
    ASSERT_EQ(fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    // The initial viewport takes the size of the context's surface, here none or 1 × 1, so it has
    // to be set to the layer's.
    glViewport(0, 0, layer->width(), layer->height());
  }
  void TearDown() override { GLContext::setCurrentContext(nullptr); }

  GLFrame present() {
    // ASSERT macros need a function returning void, so a failed present is recorded and the read
    // still runs.
    EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
    return context->readPresentedFrame();
  }

  Ref<GLLayer> layer = makeRef<GLLayer>();
  Ref<GLHeadlessContext> context;
  GLuint framebuffer = 0, colour = 0;
};

void expectPixel(const GLFrame& frame, int32_t x, int32_t y, std::array<uint8_t, 4> expected) {
  const uint8_t* p = frame.pixel(x, y);
  EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), expected) << "at " << x << "," << y;
}

TEST_F(GLHeadlessContextTest, IsAnOpenGLES11Context) {
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // rfind from position 0 matches only a prefix, so the driver may append its own text.
  EXPECT_EQ(version.rfind("OpenGL ES-CM 1.1", 0), 0u) << version;
}

TEST_F(GLHeadlessContextTest, ClearedFrameReadsBackInTheLayerSize) {
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLFrame frame = present();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 480);
  expectPixel(frame, 0, 0, {255, 0, 0, 255});
  // The last pixel of the last row, so the clear and the read covered the layer to its far corner.
  expectPixel(frame, 319, 479, {255, 0, 0, 255});
}

TEST_F(GLHeadlessContextTest, TriangleInTheTopHalfReadsBackTopRowFirst) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Pixel coordinates with the origin top left, as the renderer sets them up.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom is 480 and top 0, so y grows downwards.
  glOrthof(0, 320, 480, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat triangle[] = {0, 0, 320, 0, 0, 240};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, triangle);
  glColor4f(0, 1, 0, 1);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  const GLFrame frame = present();
  ASSERT_FALSE(frame.empty());
  // A point is inside when x/320 + y/240 is below 1: (10, 10) gives about 0.07, (300, 200) about
  // 1.77.
  expectPixel(frame, 10, 10, {0, 255, 0, 255});
  expectPixel(frame, 300, 200, {0, 0, 0, 255});
  // Without the row flip, row 470 would hold the picture's row 9, which is inside the triangle and
  // green.
  expectPixel(frame, 10, 470, {0, 0, 0, 255});
}

TEST_F(GLHeadlessContextTest, ScreenshotIsAnOpaquePNGOfThePresentedFrame) {
  // Blending leaves alpha below 1 in the framebuffer; the screen, and so the screenshot, ignore it.
  glClearColor(0.0f, 0.0f, 1.0f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLFrame frame = present();
  const std::string path = ::testing::TempDir() + "/screenshot.png";
  ASSERT_TRUE(writeFramePNG(frame, path));
  Ref<CGImage> image = PNGCodec::decodeFile(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 320);
  EXPECT_EQ(image->height(), 480);
  const std::vector<uint8_t> rgba = image->rgbaBytes(AlphaLayout::straight);
  // Alpha was cleared to 0.5, yet the file must hold 255.
  EXPECT_EQ((std::array<uint8_t, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_FALSE(writeFramePNG(GLFrame{}, path)) << "nothing to write";
}

TEST_F(GLHeadlessContextTest, NothingPresentedReadsAnEmptyFrame) {
  // No renderbuffer has been recorded, so the read returns before it touches GL.
  EXPECT_TRUE(context->readPresentedFrame().empty());
}

TEST_F(GLHeadlessContextTest, ReadLeavesTheBoundFramebufferAlone) {
  // The read binds a framebuffer of its own and must put the fixture's back.
  present();
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
  EXPECT_EQ(GLuint(bound), framebuffer);
}

TEST_F(GLHeadlessContextTest, StorageNeedsADrawable) {
  EXPECT_FALSE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, nullptr));
}

TEST(GLContextCurrent, SettingNilLeavesNoContextCurrent) {
  auto context = GLHeadlessContext::create();
  ASSERT_TRUE(context);
  ASSERT_TRUE(GLContext::setCurrentContext(context.get()));
  EXPECT_EQ(GLContext::currentContext(), context.get());
  GLContext::setCurrentContext(nullptr);
  EXPECT_EQ(GLContext::currentContext(), nullptr);
}

TEST(GLContextCurrent, ReleasedContextIsNoLongerCurrent) {
  auto context = GLHeadlessContext::create();
  ASSERT_TRUE(context);
  ASSERT_TRUE(GLContext::setCurrentContext(context.get()));
  // Being current does not keep a context alive: this drops the only reference, and the destructor
  // clears the record.
  context = nullptr;
  EXPECT_EQ(GLContext::currentContext(), nullptr);
}

}  // namespace
