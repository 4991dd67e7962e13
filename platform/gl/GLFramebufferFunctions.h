#pragma once
// The OES_framebuffer_object entry points. Mesa's GLESv1_CM library does not export them, so they
// are fetched through eglGetProcAddress once, on first use, and shared by every context.

#include <GLES/gl.h>
#include <GLES/glext.h>

struct GLFramebufferFunctions {
  PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers;
  PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers;
  PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer;
  PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus;
  PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer;
  PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers;
  PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers;
  PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage;
  PFNGLGETRENDERBUFFERPARAMETERIVOESPROC getRenderbufferParameteriv;
};

const GLFramebufferFunctions& glFramebufferFunctions();
