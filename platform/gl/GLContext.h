#pragma once
// The platform's OpenGL ES 1.1 context object, as a view's renderer uses it: it is made current,
// gives a renderbuffer its storage from a drawable layer, and presents that renderbuffer. The
// subclasses put the context on EGL without any surface (headless) or on an SDL window.
//
// Presenting also remembers the renderbuffer, so that the frame can be read back as RGBA bytes.
// The read takes the renderbuffer's pixels as they are, so it gives the presented frame until
// the next frame draws into it.

#include <GLES/gl.h>

#include <cstdint>
#include <functional>

#include "platform/gl/GLFrame.h"
#include "platform/gl/GLLayer.h"
#include "platform/runtime/NSObject.h"

class GLContext : public NSObject {
 public:
  ~GLContext() override;

  // Makes the context current on this thread; nil leaves none current. False when it fails.
  static bool setCurrentContext(GLContext* context);
  static GLContext* currentContext() noexcept;

  // Storage for the renderbuffer bound to target: RGBA8 in the drawable's size.
  bool renderbufferStorageFromDrawable(GLenum target, const GLLayer* drawable);
  // Shows the renderbuffer bound to target and keeps it for readPresentedFrame.
  bool presentRenderbuffer(GLenum target);
  // The last presented frame; empty when nothing was presented or it cannot be read.
  GLFrame readPresentedFrame();

  // A new context of the same kind whose renderbuffers and textures this one can use (a
  // compositor reads a game's frames so); nil when none can be made.
  virtual Ref<GLContext> createSharingContext() = 0;
  // While set, presenting hands the renderbuffer to the handler instead of showing it: a
  // compositor shows it among other things. The handler runs with this context current.
  using PresentHandler = std::function<bool(GLuint renderbuffer, int32_t width, int32_t height)>;
  void setPresentHandler(PresentHandler handler) { presentHandler_ = std::move(handler); }

 protected:
  virtual bool makeNativeCurrent() = 0;
  virtual void clearNativeCurrent() = 0;
  // Puts the presented renderbuffer on screen; headless contexts only flush.
  virtual bool show(GLuint renderbuffer, int32_t width, int32_t height) = 0;

  // Called by subclass destructors before they destroy the native context.
  void forgetIfCurrent() noexcept;

 private:
  GLuint presentedRenderbuffer_ = 0;
  int32_t presentedWidth_ = 0;
  int32_t presentedHeight_ = 0;
  GLuint readFramebuffer_ = 0;
  PresentHandler presentHandler_;
};
