// A method called through the registry (a typed call site, and a full invocation as the script
// bridge makes) against the same method called directly. The call-site benchmark reports its
// time as a multiple of the direct call ("vs_direct").

#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/runtime/CallSite.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/NSInvocation.h"

namespace {

class BenchCounter : public NSObject {
  BOPBOP_CLASS(BenchCounter, NSObject)
  [[gnu::noinline]] int addTo(int value) {
    total_ += value;
    return total_;
  }

 private:
  int total_ = 0;
};

BOPBOP_REGISTER(BenchCounter) { cls.method<&BenchCounter::addTo>("addTo:"); }

// Seconds per direct call, measured the same way as the loops below.
double directCallSeconds(BenchCounter* counter) {
  constexpr int kCalls = 20'000'000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(counter->addTo(i));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

void BM_DirectCall(benchmark::State& state) {
  auto counter = makeRef<BenchCounter>();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(counter->addTo(++i));
}
BENCHMARK(BM_DirectCall);

void BM_CallSiteDispatch(benchmark::State& state) {
  static CallSite<int(int)> addTo("addTo:");
  auto counter = makeRef<BenchCounter>();
  NSObject* receiver = counter.get();
  double direct = directCallSeconds(counter.get());
  int i = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(addTo(receiver, ++i));
  double dispatched =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
  state.counters["vs_direct"] = dispatched / direct;
}
BENCHMARK(BM_CallSiteDispatch);

void BM_InvocationDispatch(benchmark::State& state) {
  auto counter = makeRef<BenchCounter>();
  auto invocation = NSInvocation::invocationWithMethodSignature(counter->methodSignatureForSelector("addTo:"));
  invocation->setTarget(counter);
  invocation->setSelector("addTo:");
  int i = 0;
  for (auto _ : state) {
    ++i;
    invocation->setArgumentAtIndex(&i, 2);
    invocation->invoke();
    int result;
    invocation->getReturnValue(&result);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_InvocationDispatch);

}  // namespace
