// A score display given a new score every frame: the row rebuilt (ten digits and three
// separators), the bob, and the display's one batch drawn on the headless context; beside it
// the same frame without the display, whose cost is the renderer's own. The display's share of
// the heartbeat is the difference over 33 ms.

#include <benchmark/benchmark.h>

#include "gameplay/BBHScoreDisplay.h"
#include "platform/foundation/NSArray.h"
#include "platform/gl/GLHeadlessContext.h"
#include "scene/BBHRenderer.h"

namespace {

struct Screen {
  Ref<GLHeadlessContext> context = GLHeadlessContext::create();
  Ref<BBHRenderer> renderer = makeRef<BBHRenderer>(context, makeRef<GLLayer>());
  Screen() { renderer->recreateFramebuffer(); }
};

Ref<BBHScoreDisplay> makeDisplay() {
  return BBHScoreDisplay::scoreDisplayWithGameSettings(
      nullptr, NSDictionary::dictionaryWithEntries({{"size", NSArray::arrayWithObjects({26, 30})}, {"generateTexture", true}}));
}

void ScoreDisplayNewScoreEveryFrame(benchmark::State& state) {
  Screen screen;
  const auto display = makeDisplay();
  int32_t score = 1'000'000'000;
  double t = 0;
  for (auto _ : state) {
    t += 1.0 / 30;
    display->setNumber(score += 137);
    display->bob();
    display->updateWithTimeDeltaTime(t, 1.0 / 30);
    screen.renderer->beginFrame();
    display->drawWithRenderer(screen.renderer.get());
    screen.renderer->endFrame();
  }
}
BENCHMARK(ScoreDisplayNewScoreEveryFrame)->Unit(benchmark::kMicrosecond);

void FrameWithoutTheDisplay(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    screen.renderer->beginFrame();
    screen.renderer->endFrame();
  }
}
BENCHMARK(FrameWithoutTheDisplay)->Unit(benchmark::kMicrosecond);

// The row alone, as the judging sets a new score.
void ScoreDisplayRowRebuild(benchmark::State& state) {
  Screen screen;
  const auto display = makeDisplay();
  int32_t score = 1'000'000'000;
  for (auto _ : state) display->setNumber(score += 137);
}
BENCHMARK(ScoreDisplayRowRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
