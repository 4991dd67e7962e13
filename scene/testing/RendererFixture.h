/*
 * Gives scene tests a ready renderer and a log of the meshes drawn, in draw order. Shaders made by
 * the fixture's shader() all append to the one log vector, so a test compares that vector with the
 * records it expects. The context must exist before the renderer, and TearDown drops the renderer
 * while the context is still held.
 */
#pragma once
// For scene tests: a shader that records what it draws (and draws it plainly, with the vertex
// colours), and a renderer on a real headless GL context with a 320 × 480 framebuffer.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/gl/GLHeadlessContext.h"
#include "scene/BBHMesh.h"
#include "scene/BBHRenderer.h"
#include "scene/BBHShader.h"

struct DrawRecord {
  std::string shader;
  const BBHMesh* mesh;
  // Meshes compare by address, so equal records mean the very same mesh object.
  friend bool operator==(const DrawRecord&, const DrawRecord&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const DrawRecord& record) {
  return out << record.shader << ":" << record.mesh;
}

class RecordingShader : public BBHShader {
 public:
  RecordingShader(std::string name, int32_t sortOrder, std::vector<DrawRecord>* log, vec2_s size = {0, 0})
      : name_(std::move(name)), log_(log), size_(size) {
    setSortOrder(sortOrder);
  }

  void renderMesh(BBHMesh* mesh) override {
    // A null log is allowed and turns recording off.
    if (log_) log_->push_back({name_, mesh});
    // The transform goes on before the draw and comes off last, so nothing leaks into the next
    // mesh.
    mesh->applyTransform();
    mesh->bind();
    mesh->draw();
    mesh->unbind();
    mesh->unapplyTransform();
  }
  vec2_s size() const override { return size_; }

 private:
  std::string name_;
  std::vector<DrawRecord>* log_;
  vec2_s size_;
};

class RendererFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    context = GLHeadlessContext::create();
    // A failure here ends SetUp with a null renderer; the test body is then skipped.
    ASSERT_TRUE(context);
    renderer = makeRef<BBHRenderer>(context, layer);
    renderer->recreateFramebuffer();
  }
  void TearDown() override { renderer = nullptr; }

  Ref<BBHShader> shader(const std::string& name, int32_t sortOrder = 0) {
    return makeRef<RecordingShader>(name, sortOrder, &log);
  }

  std::vector<DrawRecord> log;
  Ref<GLLayer> layer = makeRef<GLLayer>();
  Ref<GLHeadlessContext> context;
  Ref<BBHRenderer> renderer;
};
