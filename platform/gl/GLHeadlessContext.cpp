/*
 * Creates OpenGL ES contexts that need no window. The first creation opens one EGL display, which
 * later contexts reuse; the kind of display decides whether a context also needs a small pbuffer.
 * create hands the native handles to the object, whose destructor releases them, while the base
 * class calls the protected methods to switch contexts and present.
 */
#include "platform/gl/GLHeadlessContext.h"

#include <EGL/eglext.h>

#include <cstring>

namespace {

// Extension lists are separated by spaces, and one name may begin another: EGL_KHR_image is found
// inside EGL_KHR_image_base, but the '_' after it fails the end test and the search goes on.
bool hasExtension(const char* extensions, const char* name) {
  if (!extensions) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

struct SharedDisplay {
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;
};

// The display lives for the whole process: terminating it would take every context with it.
SharedDisplay openDisplay() {
  if (hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display =
        getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                           : EGL_NO_DISPLAY;
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
      if (hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        return {display, true};
      }
      // Without surfaceless contexts this display is of no use here, so it is closed before the
      // default one is tried.
      eglTerminate(display);
    }
  }
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return {display, false};
  return {};
}

const SharedDisplay& sharedDisplay() {
  // A failed opening is remembered too and not tried again.
  static const SharedDisplay display = openDisplay();
  return display;
}

}  // namespace

Ref<GLHeadlessContext> GLHeadlessContext::create() { return create(nullptr); }

Ref<GLContext> GLHeadlessContext::createSharingContext() { return create(this); }

Ref<GLHeadlessContext> GLHeadlessContext::create(const GLHeadlessContext* sharedWith) {
  const SharedDisplay& shared = sharedDisplay();
  if (shared.display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API)) return nullptr;

  // The pbuffer bit matters to the fallback display, where one config must serve both the context
  // and its surface.
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configCount = 0;
  if (!eglChooseConfig(shared.display, configAttributes, &config, 1, &configCount) || configCount == 0) {
    return nullptr;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(shared.display, config, sharedWith ? sharedWith->context_ : EGL_NO_CONTEXT,
                                        contextAttributes);
  if (context == EGL_NO_CONTEXT) return nullptr;

  EGLSurface surface = EGL_NO_SURFACE;
  if (!shared.surfaceless) {
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(shared.display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
      // No object owns the context yet, so it must be destroyed by hand.
      eglDestroyContext(shared.display, context);
      return nullptr;
    }
  }
  return makeRef<GLHeadlessContext>(shared.display, context, surface);
}

GLHeadlessContext::~GLHeadlessContext() {
  // EGL puts off destroying a context while it is current, so it is released first. The base
  // destructor could not do this: by then the overrides are gone.
  if (currentContext() == this) clearNativeCurrent();
  forgetIfCurrent();
  eglDestroyContext(display_, context_);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
}

bool GLHeadlessContext::makeNativeCurrent() {
  // The bound API is per-thread state, so it is set again for the calling thread.
  return eglBindAPI(EGL_OPENGL_ES_API) && eglMakeCurrent(display_, surface_, surface_, context_);
}

void GLHeadlessContext::clearNativeCurrent() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool GLHeadlessContext::show(GLuint, int32_t, int32_t) {
  glFlush();
  return true;
}
