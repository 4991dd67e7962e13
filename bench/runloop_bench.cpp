// Run-loop costs: scheduling and firing many timers on the virtual clock, and one idle turn on
// the real clock (no work due, one poll of the wake-up descriptor).

#include <benchmark/benchmark.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

void BM_ScheduleAndFireTimers(benchmark::State& state) {
  const int count = int(state.range(0));
  for (auto _ : state) {
    // Built inside the timed loop, so its setup and teardown count towards each iteration's time.
    VirtualTimeScope time;
    Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
    int fired = 0;
    uint32_t seed = 1;
    for (int i = 0; i < count; ++i) {
      // The fixed seed gives each iteration the same delays, in scattered order, from 0 to 99.999
      // s; the first seed is 1015568748, so that timer is due at 68.748 s.
      seed = seed * 1664525u + 1013904223u;
      auto timer = NSTimer::timerWithTimeIntervalRepeatsBlock(double(seed % 100000) / 1000.0, false,
                                                              [&fired](NSTimer*) { ++fired; });
      loop->addTimerForMode(timer, NSDefaultRunLoopMode);
    }
    // Must exceed the longest delay, 99.999 s, or the check below fails.
    time.runFor(100);
    if (fired != count) state.SkipWithError("not every timer fired");
    benchmark::DoNotOptimize(fired);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScheduleAndFireTimers)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IdleTurn(benchmark::State& state) {
  NSRunLoop::resetMainRunLoop();
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  auto keepAlive = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1e6, false, [](NSTimer*) {});
  for (int i = 0; i < int(state.range(0)); ++i) {
    // Due times start 100,000 s ahead, so these timers only add to what an idle turn has pending.
    loop->addTimerForMode(NSTimer::timerWithTimeIntervalRepeatsBlock(1e5 + i, false, [](NSTimer*) {}),
                          NSDefaultRunLoopMode);
  }
  // The limit date 0 is already past, so the turn does not wait for a timer.
  for (auto _ : state) benchmark::DoNotOptimize(loop->runModeBeforeDate(NSDefaultRunLoopMode, 0));
  NSRunLoop::resetMainRunLoop();
}
BENCHMARK(BM_IdleTurn)->Arg(1)->Arg(10000);

}  // namespace
