/*
 * Holds a pair of GL contexts for one SDL window and moves finished frames between them.
 * createPair makes both contexts for create and for createSharingContext, and leaves neither
 * current. show runs a present: it flushes the drawing context, switches to the presenting one,
 * lets drawFrameTexture copy and draw the frame, swaps, and switches back. The framebuffer and
 * texture used for this are made at the first present and kept for later ones.
 */
#include "platform/gl/GLWindowContext.h"

#include "platform/gl/GLFramebufferFunctions.h"
#include "platform/gl/GLTextureSize.h"
#include "platform/sdl/SDLLibrary.h"

#include <algorithm>

void GLWindowContext::requestWindowAttributes() {
  const SDLLibrary& sdl = SDLLibrary::loaded();
  sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  sdl.SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

Ref<GLWindowContext> GLWindowContext::create(SDL_Window* window) {
  if (!window) return nullptr;
  requestWindowAttributes();
  return createPair(window, nullptr);
}

Ref<GLContext> GLWindowContext::createSharingContext() {
  Ref<GLContext> pair = createPair(window_, drawing_);
  // With no current context there is nothing to put back.
  if (GLContext* current = currentContext()) setCurrentContext(current);  // making the pair changed it
  return pair;
}

Ref<GLWindowContext> GLWindowContext::createPair(SDL_Window* window, SDL_GLContext shared) {
  const SDLLibrary& sdl = SDLLibrary::loaded();
  // SDL shares with whichever context is current at creation, so the one to share with must be
  // bound first.
  if (shared && sdl.SDL_GL_MakeCurrent(window, shared) != 0) return nullptr;
  sdl.SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shared ? 1 : 0);
  SDL_GLContext drawing = sdl.SDL_GL_CreateContext(window);
  if (!drawing) {
    // The attribute is global to SDL; left at 1, a later unrelated context would join this share
    // group.
    sdl.SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    return nullptr;
  }
  // Created while the drawing context is current, so that it sees the same renderbuffers.
  sdl.SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext presenting = sdl.SDL_GL_CreateContext(window);
  sdl.SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (!presenting) {
    // No object owns the first context yet, so it has to be deleted by hand.
    sdl.SDL_GL_DeleteContext(drawing);
    return nullptr;
  }
  sdl.SDL_GL_MakeCurrent(window, nullptr);
  return makeRef<GLWindowContext>(window, drawing, presenting);
}

GLWindowContext::~GLWindowContext() {
  // Unbinds before deleting, and does so here because a base destructor could no longer reach this
  // class's override.
  if (currentContext() == this) clearNativeCurrent();
  forgetIfCurrent();
  const SDLLibrary& sdl = SDLLibrary::loaded();
  sdl.SDL_GL_DeleteContext(presenting_);
  sdl.SDL_GL_DeleteContext(drawing_);
}

bool GLWindowContext::makeNativeCurrent() { return SDLLibrary::loaded().SDL_GL_MakeCurrent(window_, drawing_) == 0; }

void GLWindowContext::clearNativeCurrent() { SDLLibrary::loaded().SDL_GL_MakeCurrent(window_, nullptr); }

bool GLWindowContext::show(GLuint renderbuffer, int32_t width, int32_t height) {
  // Submits the queued drawing before another context reads its result.
  glFlush();
  const SDLLibrary& sdl = SDLLibrary::loaded();
  if (sdl.SDL_GL_MakeCurrent(window_, presenting_) != 0) return false;
  const auto& fbo = glFramebufferFunctions();
  if (framebuffer_ == 0) fbo.genFramebuffers(1, &framebuffer_);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
  const bool readable = fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
  if (readable) {
    drawFrameTexture(width, height);
    // drawFrameTexture ends with framebuffer 0 bound, so the detach below needs this one bound
    // again.
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
  }
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
  if (readable) sdl.SDL_GL_SwapWindow(window_);
  // The switch back comes first in the condition, so it runs even when the frame was unreadable.
  return makeNativeCurrent() && readable;
}

// With the presenting context current and its framebuffer reading the renderbuffer.
void GLWindowContext::drawFrameTexture(int32_t width, int32_t height) {
  // A 320 by 480 frame gets side 512, and s and t below become 0.625 and 0.9375.
  const int32_t side = powerOfTwoAtLeast(std::max(width, height));
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  if (side != textureSize_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; without this the texture would be incomplete
    // and not drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    textureSize_ = side;
  }
  // Reads from the bound framebuffer, so it must precede the switch to the window's framebuffer 0.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);

  glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
  int drawableWidth = 0, drawableHeight = 0;
  SDLLibrary::loaded().SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
  glViewport(0, 0, drawableWidth, drawableHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Maps the unit square onto the viewport, stretching the frame to the window whatever its size.
  glOrthof(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

  // Both in GL's bottom-up orientation, so the frame shows upright.
  const GLfloat s = GLfloat(width) / GLfloat(side), t = GLfloat(height) / GLfloat(side);
  const GLfloat positions[] = {0, 0, 1, 0, 0, 1, 1, 1};
  const GLfloat texcoords[] = {0, 0, s, 0, 0, t, s, t};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
  // Reads the two local arrays during the call, so they need not outlive it.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
