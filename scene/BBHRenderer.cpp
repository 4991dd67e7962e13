#include "scene/BBHRenderer.h"

#include <algorithm>

#include "platform/foundation/NSLog.h"
#include "platform/gl/GLFramebufferFunctions.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHTexture.h"

namespace {

BBHRenderer* current = nullptr;

template <class Queue>
void sortBySortOrder(std::vector<Queue>& queues) {
  std::stable_sort(queues.begin(), queues.end(),
                   [](const Queue& a, const Queue& b) { return a->compareSortOrder(&*b) < 0; });
}

}  // namespace

// ---- making ----

BBHRenderer::BBHRenderer(Ref<GLContext> context, Ref<GLLayer> drawable)
    : context_(std::move(context)), layer_(std::move(drawable)) {
  shaderToQueueDict_.reserve(50);
}

BBHRenderer::~BBHRenderer() {
  if (current == this) current = nullptr;
  // The shaders and textures of the scene go with the renderer, their GL names in its context;
  // a context that was current before is current again afterwards, ours only if it already was.
  GLContext* const previous = GLContext::currentContext();
  if (context_) GLContext::setCurrentContext(context_.get());
  BBHShader::clearNamedShaders();
  BBHTexture::clearCachedTextures();
  if (context_ && viewFramebuffer_ != 0 && GLContext::currentContext() == context_.get()) destroyFramebuffer();
  if (context_) GLContext::setCurrentContext(previous == context_.get() ? nullptr : previous);
}

BBHRenderer* BBHRenderer::currentRenderer() noexcept { return current; }

// ---- framebuffer ----

void BBHRenderer::recreateFramebuffer() {
  if (!context_) return;
  GLContext::setCurrentContext(context_.get());
  destroyFramebuffer();
  createFramebuffer();
}

bool BBHRenderer::createFramebuffer() {
  framebufferComplete_ = false;
  if (!context_) return false;
  const auto& fbo = glFramebufferFunctions();
  fbo.genFramebuffers(1, &viewFramebuffer_);
  fbo.genRenderbuffers(1, &viewRenderbuffer_);
  fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, viewFramebuffer_);
  fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, viewRenderbuffer_);
  context_->renderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, layer_.get());
  fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, viewRenderbuffer_);
  fbo.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &backingWidth_);
  fbo.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &backingHeight_);
  // No depth buffer: nothing draws with a depth test, so one would only be cleared every frame.

  const GLenum status = fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
  framebufferComplete_ = status == GL_FRAMEBUFFER_COMPLETE_OES;
  if (!framebufferComplete_) NSLog("failed to make complete framebuffer object %x", status);
  return framebufferComplete_;
}

void BBHRenderer::destroyFramebuffer() {
  const auto& fbo = glFramebufferFunctions();
  if (viewFramebuffer_ != 0) fbo.deleteFramebuffers(1, &viewFramebuffer_);
  if (viewRenderbuffer_ != 0) fbo.deleteRenderbuffers(1, &viewRenderbuffer_);
  viewFramebuffer_ = viewRenderbuffer_ = 0;
  framebufferComplete_ = false;
}

// ---- frames ----

void BBHRenderer::beginFrameWithClearingScreen(bool clear) {
  current = this;
  // A framebuffer that is not complete would take the frame's drawing nowhere, or somewhere else.
  drawingRefused_ = !framebufferComplete_;
  if (drawingRefused_) return;
  if (GLContext::currentContext() != context_.get()) GLContext::setCurrentContext(context_.get());
  glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, viewFramebuffer_);
  glViewport(0, 0, backingWidth_, backingHeight_);

  // Pixels, origin top left, y downwards.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(0, GLfloat(backingWidth_), GLfloat(backingHeight_), 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHT0);

  if (clear) {
    glClearColor(clearColor_.r / 255.0f, clearColor_.g / 255.0f, clearColor_.b / 255.0f, clearColor_.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

void BBHRenderer::submitMeshShader(BBHMesh* mesh, BBHShader* shader) {
  if (!mesh || !shader || drawingRefused_) return;
  ++meshCount_;
  switch (renderingMode_) {
    case kBatched2DMode: {
      BBHShaderSubmissionQueue* queue = queueForShader(shader);
      // A queue holds meshes exactly while it waits in the dirty list.
      if (queue->meshes().empty()) dirtyQueues_.push_back(queue);
      queue->submitMesh(mesh);
      break;
    }
    case kImmediate2DMode:
    case k3DMode:
      shader->renderMesh(mesh);
      break;
    default:
      break;
  }
}

void BBHRenderer::flush() {
  if (dirtyQueues_.empty()) return;
  // Swapped out, so that a queue submitted to while the shaders draw is neither lost nor flushed twice.
  flushingQueues_.swap(dirtyQueues_);
  sortBySortOrder(flushingQueues_);
  for (BBHShaderSubmissionQueue* queue : flushingQueues_) queue->flush();
  flushingQueues_.clear();
}

void BBHRenderer::endFrame() {
  flush();
  if (!drawingRefused_) {
    glFramebufferFunctions().bindRenderbuffer(GL_RENDERBUFFER_OES, viewRenderbuffer_);
    context_->presentRenderbuffer(GL_RENDERBUFFER_OES);
  }
  drawingRefused_ = false;
  if (current == this) current = nullptr;
  lastMeshCount_ = meshCount_;
  meshCount_ = 0;
  discardQueuesOfReleasedShaders();
}

// ---- submission ----

BBHShaderSubmissionQueue* BBHRenderer::queueForShader(BBHShader* shader) {
  auto found = shaderToQueueDict_.find(shader);
  if (found != shaderToQueueDict_.end()) return found->second;
  auto queue = makeRef<BBHShaderSubmissionQueue>(Ref<BBHShader>(shader));
  shaderToQueueDict_.emplace(shader, queue.get());
  shaderQueues_.push_back(queue);
  sortBySortOrder(shaderQueues_);
  return queue.get();
}

// A queue whose shader nobody else holds can never be submitted to again; keeping it would keep
// every shader ever drawn (a text shader per string shown, say) alive with the renderer.
void BBHRenderer::discardQueuesOfReleasedShaders() {
  std::erase_if(shaderQueues_, [this](const Ref<BBHShaderSubmissionQueue>& queue) {
    if (!queue->meshes().empty() || queue->shader()->retainCount() > 1) return false;
    shaderToQueueDict_.erase(queue->shader().get());
    return true;
  });
}

// ---- modes ----

void BBHRenderer::setRenderingMode(int32_t renderingMode) {
  if (renderingMode == renderingMode_) return;
  if (renderingMode == kBatched2DMode || renderingMode == kImmediate2DMode) {
    setupStateFor2DRendering();
  } else if (renderingMode >= k3DMode) {
    setupStateFor3DRendering();
  }
  renderingMode_ = renderingMode;
}

// ---- GL error alert ----

void BBHRenderer::showOpenGLErrorFunction(int32_t code, const std::string& function) {
  if (showingErrorAlert_ || !alertPresenter_) return;
  showingErrorAlert_ = true;
  Weak<BBHRenderer> renderer(this);
  alertPresenter_->showAlert({"OpenGL Error", std::to_string(code) + " " + function, "Ok", kErrorAlertTag},
                             [renderer](int32_t buttonIndex) {
                               if (Ref<BBHRenderer> alive = renderer.lock()) alive->alertViewClickedButtonAtIndex(buttonIndex);
                             });
}

void BBHRenderer::alertViewClickedButtonAtIndex(int32_t) { showingErrorAlert_ = false; }

namespace {
void setCurrentMeshLink(BBHRenderer* renderer, Ref<BBHMesh> mesh) { renderer->setCurrentMesh(mesh.get()); }
}  // namespace

BOPBOP_REGISTER(BBHRenderer) {
  cls.classMethod<&BBHRenderer::currentRenderer>("currentRenderer");
  cls.property<&BBHRenderer::clearColor, &BBHRenderer::setClearColor>("clearColor");
  cls.property<&BBHRenderer::currentMesh, &setCurrentMeshLink>("currentMesh", {.storage = PropertyStorage::Weak});
  cls.property<&BBHRenderer::frameTime, &BBHRenderer::setFrameTime>("frameTime");
  cls.property<&BBHRenderer::renderingMode, &BBHRenderer::setRenderingMode>("renderingMode");
  cls.property<&BBHRenderer::lastMeshCount>("lastMeshCount");
}
