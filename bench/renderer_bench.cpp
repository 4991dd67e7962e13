// Frames through the real renderer on the headless GL context: 500 quads spread over 10 shaders,
// batched, flushed in sort order and presented; each frame is finished before the next starts, so
// the rate is what the GL implementation (llvmpipe here) really draws.

#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <vector>

#include "platform/gl/GLHeadlessContext.h"
#include "scene/BBHQuad.h"
#include "scene/BBHRenderer.h"

namespace {

// One draw call per mesh, with the vertex colours, as a single untextured pass draws it.
class CountingShader : public BBHShader {
 public:
  explicit CountingShader(int32_t sortOrder, int64_t* drawCalls) : drawCalls_(drawCalls) { setSortOrder(sortOrder); }
  void renderMesh(BBHMesh* mesh) override {
    mesh->applyTransform();
    mesh->bind();
    mesh->draw();
    ++*drawCalls_;
    mesh->unbind();
    mesh->unapplyTransform();
  }
  vec2_s size() const override { return {0, 0}; }

 private:
  int64_t* drawCalls_;
};

void RendererFrames(benchmark::State& state) {
  const int quadCount = int(state.range(0)), shaderCount = int(state.range(1));
  auto context = GLHeadlessContext::create();
  if (!context) {
    state.SkipWithError("no headless GL context");
    return;
  }
  auto renderer = makeRef<BBHRenderer>(context, makeRef<GLLayer>());
  renderer->recreateFramebuffer();

  int64_t drawCalls = 0;
  std::vector<Ref<BBHShader>> shaders;
  for (int i = 0; i < shaderCount; ++i) shaders.push_back(makeRef<CountingShader>((i * 7) % shaderCount, &drawCalls));
  std::vector<Ref<BBHQuad>> quads;
  for (int i = 0; i < quadCount; ++i) {
    auto quad = BBHQuad::quadWithSizePosition(make_vec2(24, 24), make_vec3(float(i % 20) * 16, float(i / 20) * 19, 0));
    quad->setColor(make_color(uint8_t(i * 37), uint8_t(i * 11), 200, 255));
    quad->setAlpha(0.8f);
    quads.push_back(quad);
  }

  int64_t frames = 0;
  for (auto _ : state) {
    renderer->setFrameTime(double(frames) / 30);
    renderer->beginFrame();
    for (int i = 0; i < quadCount; ++i) {
      quads[i]->updateMesh();
      renderer->submitMeshShader(quads[i].get(), shaders[i % shaderCount].get());
    }
    renderer->endFrame();
    glFinish();
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["drawCallsPerFrame"] = frames ? double(drawCalls) / double(frames) : 0;
  state.counters["meshesPerFrame"] = renderer->lastMeshCount();
}

BENCHMARK(RendererFrames)->Args({500, 10})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
