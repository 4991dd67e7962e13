#pragma once
// A context on an SDL window. The game draws into framebuffer objects of the drawing context;
// presenting copies the renderbuffer into a texture of a second, sharing context and draws it over
// the whole window, so the drawing context's state is never disturbed by the present.

#include <SDL2/SDL.h>

#include "platform/gl/GLContext.h"

class GLWindowContext : public GLContext {
 public:
  // Asks SDL for OpenGL ES 1.1 contexts; call before the window is made (with SDL_WINDOW_OPENGL).
  static void requestWindowAttributes();
  // A context drawing for the window, or nil when SDL cannot make one.
  static Ref<GLWindowContext> create(SDL_Window* window);
  // Another pair on the same window sharing this one's objects.
  Ref<GLContext> createSharingContext() override;

  GLWindowContext(SDL_Window* window, SDL_GLContext drawing, SDL_GLContext presenting) noexcept
      : window_(window), drawing_(drawing), presenting_(presenting) {}
  ~GLWindowContext() override;

 protected:
  bool makeNativeCurrent() override;
  void clearNativeCurrent() override;
  bool show(GLuint renderbuffer, int32_t width, int32_t height) override;

 private:
  void drawFrameTexture(int32_t width, int32_t height);
  // The pair of contexts, sharing with `shared` (a context of the window) unless it is nil.
  static Ref<GLWindowContext> createPair(SDL_Window* window, SDL_GLContext shared);

  SDL_Window* window_;  // the application's, outlives the context
  SDL_GLContext drawing_;
  SDL_GLContext presenting_;
  GLuint framebuffer_ = 0;  // of the presenting context
  GLuint texture_ = 0;
  int32_t textureSize_ = 0;
};
