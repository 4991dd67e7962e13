/*
 * Connects a GL context to a layer: each present on the attached context records the renderbuffer
 * and its size, bumps the frame version and notifies the delegate view. The layer holds the
 * context weakly and the context's handler holds the layer weakly, so neither keeps the other
 * alive.
 */
#include "platform/ui/CAEAGLLayer.h"

#include <cmath>

#include "platform/gl/GLHeadlessContext.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UICompositor.h"
#include "platform/ui/UIDisplayPass.h"
#include "platform/ui/UIView.h"

CAEAGLLayer::~CAEAGLLayer() {
  if (const Ref<GLContext> context = context_.lock()) context->setPresentHandler(nullptr);
}

Ref<GLLayer> CAEAGLLayer::drawable() {
  const int32_t width = int32_t(std::lround(bounds().width())), height = int32_t(std::lround(bounds().height()));
  // An empty layer leaves the drawable at its previous size. A width of 320.4 rounds to 320.
  if (width > 0 && height > 0) drawable_->setSize(width, height);
  return drawable_;
}

Ref<GLContext> CAEAGLLayer::createContext() {
  Ref<GLContext> context;
  if (UICompositor* compositor = UICompositor::shared()) {
    context = compositor->context()->createSharingContext();
  } else {
    context = GLHeadlessContext::create();
  }
  if (context) attachContext(context);
  return context;
}

void CAEAGLLayer::attachContext(const Ref<GLContext>& context) {
  // The old context is released first, so its later presents can't overwrite this layer's frame
  // fields.
  if (const Ref<GLContext> previous = context_.lock()) previous->setPresentHandler(nullptr);
  context_ = context;
  if (!context) return;
  Weak<CAEAGLLayer> self(this);
  context->setPresentHandler([self](GLuint renderbuffer, int32_t width, int32_t height) {
    const Ref<CAEAGLLayer> layer = self.lock();
    return layer && layer->framePresented(renderbuffer, width, height);
  });
}

bool CAEAGLLayer::framePresented(GLuint renderbuffer, int32_t width, int32_t height) {
  frameRenderbuffer_ = renderbuffer;
  frameWidth_ = width;
  frameHeight_ = height;
  ++frameVersion_;
  // False because a new frame needs compositing, not a drawRect: pass.
  if (delegate()) delegate()->layerDidChange(false);
  return true;
}

BOPBOP_REGISTER(CAEAGLLayer) {}
