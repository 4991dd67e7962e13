#pragma once
// For tests and benchmarks of compositing: a view on a CAEAGLLayer, standing in for the game
// view, and a game frame drawn on a context of its own (two halves, blue over green, with the
// scissor test left on) and presented on the view's layer.

#include <GLES/gl.h>

#include "platform/gl/GLFramebufferFunctions.h"
#include "platform/ui/CAEAGLLayer.h"
#include "platform/ui/UIView.h"

class GameFrameView : public UIView {
 public:
  explicit GameFrameView(CGRect frame) : UIView(frame, makeRef<CAEAGLLayer>()) {}
  CAEAGLLayer& glLayer() { return static_cast<CAEAGLLayer&>(*layer()); }
};

class GameFrame {
 public:
  // False when the context cannot be made current or its framebuffer is incomplete.
  bool make(const Ref<GLContext>& context, GLLayer* drawable) {
    context_ = context;
    if (!context_ || !GLContext::setCurrentContext(context_.get())) return false;
    const auto& fbo = glFramebufferFunctions();
    fbo.genFramebuffers(1, &framebuffer_);
    fbo.genRenderbuffers(1, &renderbuffer_);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
    fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer_);
    context_->renderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, drawable);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer_);
    return fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
  }

  // Draws and presents one frame; `green` shades the bottom half. False when presenting fails.
  bool draw(float green = 0.5f) {
    GLContext::setCurrentContext(context_.get());
    const auto& fbo = glFramebufferFunctions();
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
    fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer_);
    glViewport(0, 0, 320, 480);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 320, 240);  // GL's bottom half
    glClearColor(0, green, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 240, 320, 240);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const bool presented = context_->presentRenderbuffer(GL_RENDERBUFFER_OES);
    glFinish();
    return presented;
  }

  const Ref<GLContext>& context() const { return context_; }

 private:
  Ref<GLContext> context_;
  GLuint framebuffer_ = 0;
  GLuint renderbuffer_ = 0;
};
