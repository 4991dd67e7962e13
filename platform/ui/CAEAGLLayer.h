#pragma once
// The layer of a view drawn with OpenGL ES (the game view): its frames come from a GL context
// instead of drawRect:. Presenting a renderbuffer on the layer's context hands the frame to the
// compositor, which shows it as the bottom texture of the screen; the context's own GL state is
// never touched by the compositor.

#include <GLES/gl.h>

#include "platform/foundation/NSDictionary.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/ui/CALayer.h"

// Keys and values of the drawable properties.
inline constexpr char kEAGLDrawablePropertyRetainedBacking[] = "kEAGLDrawablePropertyRetainedBacking";
inline constexpr char kEAGLDrawablePropertyColorFormat[] = "kEAGLDrawablePropertyColorFormat";
inline constexpr char kEAGLColorFormatRGBA8[] = "kEAGLColorFormatRGBA8";

class CAEAGLLayer : public CALayer {
  BOPBOP_CLASS(CAEAGLLayer, CALayer)

  CAEAGLLayer() = default;
  ~CAEAGLLayer() override;

  // Frames come from GL: there is nothing to draw into a backing.
  void display() override {}

  // What a view asks of its frames. Ours are always RGBA8 and never retained, which is what the
  // game asks for; the properties are kept for whoever reads them.
  const Ref<NSDictionary>& drawableProperties() const noexcept { return drawableProperties_; }
  void setDrawableProperties(Ref<NSDictionary> properties) { drawableProperties_ = std::move(properties); }

  // What the renderer sizes its renderbuffer from: the layer's bounds in pixels.
  Ref<GLLayer> drawable();
  // A context whose presents become this layer's frames. It shares objects with the installed
  // compositor's context (made first, at start-up), so the compositor can read the frames; with
  // no compositor it is a context of its own. Nil when none can be made.
  Ref<GLContext> createContext();
  // Presents of `context` become this layer's frames.
  void attachContext(const Ref<GLContext>& context);

  // The last presented frame: its renderbuffer (of the attached context) and size; 0 before one.
  GLuint frameRenderbuffer() const noexcept { return frameRenderbuffer_; }
  int32_t frameWidth() const noexcept { return frameWidth_; }
  int32_t frameHeight() const noexcept { return frameHeight_; }
  uint64_t frameVersion() const noexcept { return frameVersion_; }

 private:
  bool framePresented(GLuint renderbuffer, int32_t width, int32_t height);

  Ref<NSDictionary> drawableProperties_;
  Ref<GLLayer> drawable_ = makeRef<GLLayer>();
  Weak<GLContext> context_;
  GLuint frameRenderbuffer_ = 0;
  int32_t frameWidth_ = 0;
  int32_t frameHeight_ = 0;
  uint64_t frameVersion_ = 0;
};
