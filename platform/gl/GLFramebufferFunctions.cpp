/*
 * Loads the framebuffer extension's functions through EGL into one table that callers share.
 */
#include "platform/gl/GLFramebufferFunctions.h"

#include <EGL/egl.h>

namespace {

template <class Function>
Function lookUp(const char* name) {
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

GLFramebufferFunctions load() {
  // Filled by position, so the order must follow the struct's fields. Swapping genFramebuffers and
  // genRenderbuffers would still compile, as both have the same signature.
  return {
      lookUp<PFNGLGENFRAMEBUFFERSOESPROC>("glGenFramebuffersOES"),
      lookUp<PFNGLDELETEFRAMEBUFFERSOESPROC>("glDeleteFramebuffersOES"),
      lookUp<PFNGLBINDFRAMEBUFFEROESPROC>("glBindFramebufferOES"),
      lookUp<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>("glCheckFramebufferStatusOES"),
      lookUp<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>("glFramebufferRenderbufferOES"),
      lookUp<PFNGLGENRENDERBUFFERSOESPROC>("glGenRenderbuffersOES"),
      lookUp<PFNGLDELETERENDERBUFFERSOESPROC>("glDeleteRenderbuffersOES"),
      lookUp<PFNGLBINDRENDERBUFFEROESPROC>("glBindRenderbufferOES"),
      lookUp<PFNGLRENDERBUFFERSTORAGEOESPROC>("glRenderbufferStorageOES"),
      lookUp<PFNGLGETRENDERBUFFERPARAMETERIVOESPROC>("glGetRenderbufferParameterivOES"),
  };
}

}  // namespace

const GLFramebufferFunctions& glFramebufferFunctions() {
  // A function-local static is initialised once, even when threads race to the first call.
  static const GLFramebufferFunctions functions = load();
  return functions;
}
