// Curve evaluations: every named easing curve in turn, and a custom path of 16 points (the lanes'
// alpha curves and themes' paths), each at positions sweeping 0..1.

#include <benchmark/benchmark.h>

#include "platform/foundation/NSDictionary.h"
#include "scene/BBHCurveGenerator.h"
#include "scene/BBHEasing.h"

namespace {

void NamedCurves(benchmark::State& state) {
  std::vector<Ref<BBHCurveGenerator>> curves;
  for (int32_t type = 0; type <= easing::kTan; ++type) curves.push_back(makeRef<BBHCurveGenerator>(type, 10.0f, 30.0f));
  float sum = 0, p = 0;
  for (auto _ : state) {
    for (const auto& curve : curves) sum += curve->valueAtPosition(p);
    p = p >= 1.0f ? 0.0f : p + 0.001f;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * int64_t(curves.size()));
}
BENCHMARK(NamedCurves);

void CustomPath(benchmark::State& state) {
  std::string points;
  for (int i = 0; i < 16; ++i) points += (i ? ";" : "") + std::to_string(i / 15.0) + "," + std::to_string(i % 3);
  const auto curve = makeRef<BBHCurveGenerator>(NSDictionary::dictionaryWithEntries({{"pathPointsFast", points}}));
  float sum = 0, p = 0;
  for (auto _ : state) {
    sum += curve->valueAtPosition(p);
    p = p >= 1.0f ? 0.0f : p + 0.001f;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CustomPath);

}  // namespace
