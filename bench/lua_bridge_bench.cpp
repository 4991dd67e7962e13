// A script calling a bridged method a million times, against the same loop calling a plain Lua C
// function: the difference is what the bridge costs per call (member lookup, argument conversion,
// invocation, result). Run build/bin/lua_bridge_bench and compare the two times.

#include <benchmark/benchmark.h>

#include "platform/runtime/ClassBuilder.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

class BenchCounter : public NSObject {
  BOPBOP_CLASS(BenchCounter, NSObject)
  float add(float amount) { return total_ += amount; }

 private:
  float total_ = 0;
};

int plainAdd(lua_State* L) {
  static float total = 0;
  total += float(lua_tonumber(L, 1));
  lua_pushnumber(L, total);
  return 1;
}

constexpr char kBridgedLoop[] = "local counter = counter for i = 1, 1000000 do counter:add(1) end";
constexpr char kPlainLoop[] = "local add = plainAdd for i = 1, 1000000 do add(1) end";
// The two halves of a bridged call: the member lookup alone, and the call of a looked-up member.
constexpr char kLookupLoop[] = "local counter = counter for i = 1, 1000000 do local add = counter.add end";
constexpr char kCallLoop[] = "local counter, add = counter, counter.add for i = 1, 1000000 do add(counter, 1) end";

void runLoop(benchmark::State& loop, const char* chunk) {
  lua_State* L = lua_objc_init(LuaTrust::Bundle);
  auto counter = makeRef<BenchCounter>();
  lua_objc_pushid(L, counter.get());
  lua_setglobal(L, "counter");
  lua_register(L, "plainAdd", plainAdd);
  luaL_loadstring(L, chunk);
  for (auto _ : loop) {
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 0, 0) != 0) {
      loop.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  loop.SetItemsProcessed(loop.iterations() * 1000000);
  lua_close(L);
}

void BM_BridgedMethodCall(benchmark::State& loop) { runLoop(loop, kBridgedLoop); }
void BM_PlainCFunctionCall(benchmark::State& loop) { runLoop(loop, kPlainLoop); }

void BM_BridgedLookup(benchmark::State& loop) { runLoop(loop, kLookupLoop); }
void BM_BridgedCallOfLookedUpMember(benchmark::State& loop) { runLoop(loop, kCallLoop); }

BENCHMARK(BM_BridgedMethodCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgedLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgedCallOfLookedUpMember)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCFunctionCall)->Unit(benchmark::kMillisecond);

}  // namespace

BOPBOP_REGISTER(BenchCounter) { cls.method<&BenchCounter::add>("add:"); }
