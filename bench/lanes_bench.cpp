// A lane in play: its update with 200 notes still waiting (the streaming check), the update of 200
// live notes travelling along its curves (the per-note work of a heartbeat), and its batched draw
// of as many notes as one batch holds (49 quads in the 200-vertex mesh) on the headless context.

#include <benchmark/benchmark.h>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHTap.h"
#include "platform/foundation/NSArray.h"
#include "platform/gl/GLHeadlessContext.h"
#include "scene/BBHRenderer.h"

namespace {

Ref<BBHColumn> makeLane(double timeWindow) {
  const auto curve = [](float from, float to) {
    return NSDictionary::dictionaryWithEntries({{"curveType", "EaseInQuad"}, {"startValue", from}, {"targetValue", to}});
  };
  return makeRef<BBHColumn>(nullptr, NSDictionary::dictionaryWithEntries({
                                         {"startPosition", NSArray::arrayWithObjects({160, 0, 0})},
                                         {"endPosition", NSArray::arrayWithObjects({160, 400, 0})},
                                         {"startScale", NSArray::arrayWithObjects({0.4, 0.4, 1})},
                                         {"endScale", NSArray::arrayWithObjects({1, 1, 1})},
                                         {"positionYCurve", curve(0, 400)},
                                         {"alphaCurve", NSDictionary::dictionaryWithEntries({{"pathPointsFast", "0,0;0.15,1;1,1"}})},
                                         {"timeWindow", timeWindow},
                                     }));
}

// Notes from `first` s on, `spacing` apart.
void addNotes(BBHColumn& lane, int count, double first, double spacing) {
  for (int i = 0; i < count; ++i) {
    auto tap = makeRef<BBHTap>();
    tap->setStartTime(first + i * spacing);
    tap->setDuration(0.1);
    tap->setParentColumn(Ref<BBHColumn>(&lane));
    lane.addTap(tap);
  }
}

void LaneUpdateWithNotesWaiting(benchmark::State& state) {
  const auto lane = makeLane(2.4);
  addNotes(*lane, int(state.range(0)), 1000, 0.5);
  double t = 0;
  for (auto _ : state) {
    t += 1.0 / 30;
    lane->updateWithTimeDeltaTime(t, 1.0 / 30);
  }
}
BENCHMARK(LaneUpdateWithNotesWaiting)->Arg(200);

void LiveNotesUpdate(benchmark::State& state) {
  // A window long enough that every note stays on its way for the whole run.
  const auto lane = makeLane(1000);
  addNotes(*lane, int(state.range(0)), 900, 0.01);
  lane->updateWithTimeDeltaTime(0, 0);
  double t = 0;
  for (auto _ : state) {
    t += 1e-6;
    lane->updateWithTimeDeltaTime(t, 1.0 / 30);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(lane->children().size()));
}
BENCHMARK(LiveNotesUpdate)->Arg(200);

void LaneBatchedDraw(benchmark::State& state) {
  const auto context = GLHeadlessContext::create();
  const auto renderer = makeRef<BBHRenderer>(context, makeRef<GLLayer>());
  renderer->recreateFramebuffer();
  const auto lane = makeLane(1000);
  addNotes(*lane, int(state.range(0)), 900, 0.01);
  lane->updateWithTimeDeltaTime(0, 0);
  lane->updateWithTimeDeltaTime(1e-6, 1.0 / 30);
  for (auto _ : state) {
    renderer->beginFrame();
    lane->drawWithRenderer(renderer.get());
    renderer->endFrame();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(lane->children().size()));
}
BENCHMARK(LaneBatchedDraw)->Arg(49);

}  // namespace
