/*
 * Runs the window context against a real offscreen SDL window. The fixture makes the window and a
 * current context for it; the main test clears a renderbuffer to blue, presents it, then checks
 * both the pixels and the untouched drawing state.
 */
#include "platform/gl/GLWindowContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gl/GLFramebufferFunctions.h"
#include "platform/sdl/SDLLibrary.h"
#include "testing/LeakCheckPause.h"

namespace {

// SDL's offscreen video driver gives real windows with EGL contexts and no display.
class GLWindowContextTest : public ::testing::Test {
 protected:
  LeakCheckPause mesaKeepsDriverState_;
  const SDLLibrary* sdl = SDLLibrary::shared();
  void SetUp() override {
    ASSERT_TRUE(sdl);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(sdl->SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << sdl->SDL_GetError();
    // Has to precede the window, whose pixel format depends on these attributes.
    GLWindowContext::requestWindowAttributes();
    window = sdl->SDL_CreateWindow("test", 0, 0, 320, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << sdl->SDL_GetError();
    context = GLWindowContext::create(window);
    ASSERT_TRUE(context) << sdl->SDL_GetError();
    ASSERT_TRUE(GLContext::setCurrentContext(context.get()));
  }
  void TearDown() override {
    // The context's destructor still uses the window, so it goes first. TearDown also runs after a
    // failed SetUp, hence the null checks.
    context = nullptr;
    if (!sdl) return;
    if (window) sdl->SDL_DestroyWindow(window);
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  SDL_Window* window = nullptr;
  Ref<GLWindowContext> context;
};

TEST_F(GLWindowContextTest, PresentShowsTheFrameAndLeavesTheDrawingStateAlone) {
  const auto& fbo = glFramebufferFunctions();
  GLuint framebuffer = 0, colour = 0;
  fbo.genFramebuffers(1, &framebuffer);
  fbo.genRenderbuffers(1, &colour);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
  fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, colour);
  const auto layer = makeRef<GLLayer>();
  ASSERT_TRUE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, layer.get()));
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour);
  // Differs from the GL_MODELVIEW that presenting ends with, so state leaking between the contexts
  // would show below.
  glMatrixMode(GL_PROJECTION);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));

  EXPECT_EQ(GLContext::currentContext(), context.get());
  GLint bound = 0, matrixMode = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  EXPECT_EQ(GLuint(bound), framebuffer);
  EXPECT_EQ(matrixMode, GL_PROJECTION);
  // Presenting enables texturing, but in its own context.
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  const GLFrame frame = context->readPresentedFrame();
  ASSERT_EQ(frame.width, 320);
  // The centre of the default 320 by 480 layer, where the blue clear must appear.
  const uint8_t* p = frame.pixel(160, 240);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[0], 0);
}

TEST(GLWindowContextCreate, NeedsAWindow) { EXPECT_FALSE(GLWindowContext::create(nullptr)); }

}  // namespace
