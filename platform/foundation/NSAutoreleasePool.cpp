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

thread_local PoolStack poolStack;

}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : depth_(poolStack.pools.size()) { poolStack.pools.emplace_back(); }

NSAutoreleasePool::~NSAutoreleasePool() {
  while (poolStack.pools.size() > depth_) poolStack.drainInnermost();
}

void NSAutoreleasePool::addObject(id object) {
  // While the thread ends, what comes in is let go at once.
  if (!object || poolStack.ending || poolStack.pools.empty()) return;
  poolStack.pools.back().push_back(std::move(object));
}
