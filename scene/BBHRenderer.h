#pragma once
// Owns the GL context and the framebuffer on the view's layer and runs one frame at a time. In the
// batched 2D mode (0) meshes are queued per shader and drawn at the next flush, shader by shader
// in ascending sort order, each shader's meshes in submission order; in the immediate 2D (1) and
// 3D (2) modes they are drawn at once. Carries the song time of the frame, and its attributes are
// the inputs of shader bindings.
//
//   making · framebuffer · frames · submission · modes · GL error alert

#include <GLES/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "scene/BBHAlertPresenter.h"
#include "scene/BBHAttributedObject.h"
#include "scene/BBHMesh.h"
#include "scene/BBHShader.h"
#include "scene/BBHShaderSubmissionQueue.h"
#include "scene/gr_types.h"

class BBHRenderer : public BBHAttributedObject {
  BOPBOP_CLASS(BBHRenderer, BBHAttributedObject)

  static constexpr int32_t kBatched2DMode = 0;
  static constexpr int32_t kImmediate2DMode = 1;
  static constexpr int32_t k3DMode = 2;
  static constexpr int32_t kErrorAlertTag = 100;

  // The framebuffer is made later, by recreateFramebuffer.
  BBHRenderer(Ref<GLContext> context, Ref<GLLayer> drawable);
  ~BBHRenderer() override;

  // The renderer between the start and the end of its frame; nil outside a frame.
  static BBHRenderer* currentRenderer() noexcept;

  // ---- framebuffer ----
  void recreateFramebuffer();
  // False, logged, when the framebuffer is not complete; frames are then not drawn.
  bool createFramebuffer();
  void destroyFramebuffer();

  // ---- frames ----
  void beginFrame() { beginFrameWithClearingScreen(true); }
  void beginFrameWithClearingScreen(bool clear);
  void submitMeshShader(BBHMesh* mesh, BBHShader* shader);
  void flush();
  void endFrame();

  // ---- modes ----
  void setRenderingMode(int32_t renderingMode);
  int32_t renderingMode() const noexcept { return renderingMode_; }
  virtual void setupStateFor2DRendering() {}
  virtual void setupStateFor3DRendering() {}

  // ---- GL error alert ----
  void showOpenGLErrorFunction(int32_t code, const std::string& function);
  void alertViewClickedButtonAtIndex(int32_t buttonIndex);
  bool showingErrorAlert() const noexcept { return showingErrorAlert_; }
  void setAlertPresenter(Ref<BBHAlertPresenter> presenter) noexcept { alertPresenter_ = std::move(presenter); }

  double frameTime() const noexcept { return frameTime_; }
  void setFrameTime(double frameTime) noexcept { frameTime_ = frameTime; }
  rgba_s clearColor() const noexcept { return clearColor_; }
  void setClearColor(rgba_s clearColor) noexcept { clearColor_ = clearColor; }
  Ref<BBHMesh> currentMesh() const noexcept { return currentMesh_.lock(); }
  void setCurrentMesh(BBHMesh* mesh) noexcept { currentMesh_ = mesh; }
  int32_t lastMeshCount() const noexcept { return lastMeshCount_; }

  int32_t backingWidth() const noexcept { return backingWidth_; }
  int32_t backingHeight() const noexcept { return backingHeight_; }
  const Ref<GLContext>& context() const noexcept { return context_; }
  // Every live queue, sorted by sort order.
  const std::vector<Ref<BBHShaderSubmissionQueue>>& shaderQueues() const noexcept { return shaderQueues_; }

 private:
  BBHShaderSubmissionQueue* queueForShader(BBHShader* shader);
  void discardQueuesOfReleasedShaders();

  std::vector<Ref<BBHShaderSubmissionQueue>> shaderQueues_;
  std::unordered_map<const BBHShader*, BBHShaderSubmissionQueue*> shaderToQueueDict_;  // into shaderQueues_
  std::vector<BBHShaderSubmissionQueue*> dirtyQueues_;
  std::vector<BBHShaderSubmissionQueue*> flushingQueues_;  // kept for its capacity
  Weak<BBHMesh> currentMesh_;
  rgba_s clearColor_{0, 0, 0, 0};
  double frameTime_ = 0;
  int32_t renderingMode_ = kBatched2DMode;
  Ref<GLContext> context_;
  Ref<GLLayer> layer_;
  int32_t backingWidth_ = 0;
  int32_t backingHeight_ = 0;
  GLuint viewRenderbuffer_ = 0;
  GLuint viewFramebuffer_ = 0;
  bool framebufferComplete_ = false;
  bool drawingRefused_ = false;  // for the frame under way
  bool showingErrorAlert_ = false;
  Ref<BBHAlertPresenter> alertPresenter_;
  int32_t lastMeshCount_ = 0;
  int32_t meshCount_ = 0;
};
