#include "platform/foundation/NSAutoreleasePool.h"

#include <vector>

namespace {

// The pools of one thread, innermost last; the first is the thread's own, drained when it ends.
struct PoolStack {
  std::vector<std::vector<id>> pools{1};
  bool ending = false;

  ~PoolStack() {
    ending = true;
    while (!pools.empty()) drainInnermost();
  }

  // Releases newest first; objects added while draining are released too.
  void drainInnermost() {
    while (!pools.back().empty()) {
      std::vector<id> objects = std::move(pools.back());
      pools.back().clear();
      while (!objects.empty()) objects.pop_back();
    }
    pools.pop_back();
  }
};

thread_local PoolStack threadPools;
// Pools are made around every bridged script call: a plain pointer in the initial TLS block is
// reached without the constructor check and the dynamic TLS lookup that threadPools costs.
thread_local PoolStack* knownPools __attribute__((tls_model("initial-exec"))) = nullptr;

PoolStack& poolStack() {
  PoolStack* pools = knownPools;
  if (!pools) [[unlikely]] pools = knownPools = &threadPools;
  return *pools;
}

}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : depth_(poolStack().pools.size()) { poolStack().pools.emplace_back(); }

NSAutoreleasePool::~NSAutoreleasePool() {
  PoolStack& stack = poolStack();
  while (stack.pools.size() > depth_) stack.drainInnermost();
}

void NSAutoreleasePool::addObject(id object) {
  // While the thread ends, what comes in is let go at once.
  PoolStack& stack = poolStack();
  if (!object || stack.ending || stack.pools.empty()) return;
  stack.pools.back().push_back(std::move(object));
}
