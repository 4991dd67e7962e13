/*
 * Tracks the current context per thread and moves frames from a renderbuffer to the screen, a
 * handler or memory. presentRenderbuffer records the renderbuffer's name and size, which
 * readPresentedFrame uses later. GL calls act on whichever context is current, so a context is
 * made current before it is given storage or presents. Native work is left to the subclass's
 * virtual methods.
 */
#include "platform/gl/GLContext.h"

#include "platform/gl/GLFramebufferFunctions.h"

#include <cstring>

namespace {
// Not an owning pointer, hence forgetIfCurrent when a context dies.
thread_local GLContext* current = nullptr;
}  // namespace

GLContext::~GLContext() { forgetIfCurrent(); }

void GLContext::forgetIfCurrent() noexcept {
  if (current == this) current = nullptr;
}

bool GLContext::setCurrentContext(GLContext* context) {
  if (!context) {
    if (current) current->clearNativeCurrent();
    current = nullptr;
    return true;
  }
  // On failure the earlier context stays recorded as current.
  if (!context->makeNativeCurrent()) return false;
  current = context;
  return true;
}

GLContext* GLContext::currentContext() noexcept { return current; }

bool GLContext::renderbufferStorageFromDrawable(GLenum target, const GLLayer* drawable) {
  if (!drawable) return false;
  glFramebufferFunctions().renderbufferStorage(target, GL_RGBA8_OES, drawable->width(), drawable->height());
  return glGetError() == GL_NO_ERROR;
}

bool GLContext::presentRenderbuffer(GLenum target) {
  const auto& fbo = glFramebufferFunctions();
  GLint renderbuffer = 0, width = 0, height = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbuffer);
  // Zero means no renderbuffer is bound; the record of the last presented one is kept.
  if (renderbuffer == 0) return false;
  fbo.getRenderbufferParameteriv(target, GL_RENDERBUFFER_WIDTH_OES, &width);
  fbo.getRenderbufferParameteriv(target, GL_RENDERBUFFER_HEIGHT_OES, &height);
  presentedRenderbuffer_ = GLuint(renderbuffer);
  presentedWidth_ = width;
  presentedHeight_ = height;
  if (presentHandler_) {
    glFlush();  // the handler's context reads what this one drew
    return presentHandler_(presentedRenderbuffer_, width, height);
  }
  return show(presentedRenderbuffer_, width, height);
}

GLFrame GLContext::readPresentedFrame() {
  GLFrame frame;
  if (presentedRenderbuffer_ == 0 || presentedWidth_ <= 0 || presentedHeight_ <= 0) return frame;
  GLContext* previousContext = current;
  // Framebuffer objects belong to one context, so readFramebuffer_ has meaning only while this one
  // is current.
  if (previousContext != this && !setCurrentContext(this)) return frame;
  const auto& fbo = glFramebufferFunctions();

  // A framebuffer of our own, so that the read works whatever the renderer has bound.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
  if (readFramebuffer_ == 0) fbo.genFramebuffers(1, &readFramebuffer_);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, readFramebuffer_);
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                              presentedRenderbuffer_);
  if (fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES) {
    frame.width = presentedWidth_;
    frame.height = presentedHeight_;
    std::vector<uint8_t> bottomUp(frame.rowBytes() * size_t(frame.height));
    // Rows of width × 4 bytes are multiples of 4, so this alignment adds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL counts rows from the bottom; a frame is read from the top.
    frame.rgba.resize(bottomUp.size());
    // With 480 rows, output row 0 comes from GL row 479 and output row 479 from GL row 0.
    for (int32_t row = 0; row < frame.height; ++row) {
      std::memcpy(&frame.rgba[size_t(row) * frame.rowBytes()],
                  &bottomUp[size_t(frame.height - 1 - row) * frame.rowBytes()], frame.rowBytes());
    }
  }
  // Detached so that the read framebuffer does not keep the renderbuffer's storage alive after its
  // owner deletes it.
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previous));
  // A null previous context is restored too, leaving none current.
  if (previousContext != this) setCurrentContext(previousContext);
  return frame;
}
