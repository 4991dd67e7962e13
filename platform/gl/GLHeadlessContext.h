#pragma once
// A context on EGL with no window: Mesa's surfaceless platform when it is there, otherwise the
// default display with a 1 × 1 pbuffer. Everything is drawn into framebuffer objects.

#include <EGL/egl.h>

#include "platform/gl/GLContext.h"

class GLHeadlessContext : public GLContext {
 public:
  // An OpenGL ES 1 context, or nil when EGL cannot make one.
  static Ref<GLHeadlessContext> create();
  Ref<GLContext> createSharingContext() override;

  GLHeadlessContext(EGLDisplay display, EGLContext context, EGLSurface surface) noexcept
      : display_(display), context_(context), surface_(surface) {}
  // Shares objects with `shared` unless it is nil.
  static Ref<GLHeadlessContext> create(const GLHeadlessContext* shared);
  ~GLHeadlessContext() override;

 protected:
  bool makeNativeCurrent() override;
  void clearNativeCurrent() override;
  bool show(GLuint renderbuffer, int32_t width, int32_t height) override;

 private:
  EGLDisplay display_;
  EGLContext context_;
  EGLSurface surface_;  // EGL_NO_SURFACE on the surfaceless platform
};
