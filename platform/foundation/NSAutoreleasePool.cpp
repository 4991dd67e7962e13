#include "platform/foundation/NSAutoreleasePool.h"

#include <iterator>

namespace {

// The thread's pools; the list's first objects belong to no pool and go when the thread ends.
struct PoolStack {
  std::vector<id> objects;
  bool ending = false;

  ~PoolStack() {
    ending = true;
    drainTo(0);
  }

  // Releases newest first; objects added while a batch is released form the next batch.
  void drainTo(size_t mark) {
    while (objects.size() > mark) {
      std::vector<id> batch(std::make_move_iterator(objects.begin() + std::ptrdiff_t(mark)),
                            std::make_move_iterator(objects.end()));
      objects.resize(mark);
      while (!batch.empty()) batch.pop_back();
    }
  }
};

thread_local PoolStack threadPools;
thread_local PoolStack* knownPools __attribute__((tls_model("initial-exec"))) = nullptr;

PoolStack& poolStack() {
  PoolStack* pools = knownPools;
  if (!pools) [[unlikely]] pools = knownPools = &threadPools;
  return *pools;
}

}  // namespace

constinit thread_local std::vector<id>* NSAutoreleasePool::threadObjects = nullptr;

std::vector<id>* NSAutoreleasePool::startThread() { return threadObjects = &poolStack().objects; }

void NSAutoreleasePool::drainTo(size_t mark) { poolStack().drainTo(mark); }

void NSAutoreleasePool::addObject(id object) {
  // While the thread ends, what comes in is let go at once.
  PoolStack& stack = poolStack();
  if (!object || stack.ending) return;
  stack.objects.push_back(std::move(object));
}
