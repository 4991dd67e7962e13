#include "platform/foundation/NSAutoreleasePool.h"

#include <iterator>
#include <vector>

namespace {

// The objects of every pool of one thread, innermost pool's last. A pool is only the length the
// list had when it began, so a pool that gets no object costs two reads of that length.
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
// Pools are made around every bridged script call: a plain pointer in the initial TLS block is
// reached without the constructor check and the dynamic TLS lookup that threadPools costs.
thread_local PoolStack* knownPools __attribute__((tls_model("initial-exec"))) = nullptr;

PoolStack& poolStack() {
  PoolStack* pools = knownPools;
  if (!pools) [[unlikely]] pools = knownPools = &threadPools;
  return *pools;
}

}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : mark_(poolStack().objects.size()) {}

NSAutoreleasePool::~NSAutoreleasePool() {
  PoolStack& stack = poolStack();
  if (stack.objects.size() > mark_) stack.drainTo(mark_);
}

void NSAutoreleasePool::addObject(id object) {
  // While the thread ends, what comes in is let go at once.
  PoolStack& stack = poolStack();
  if (!object || stack.ending) return;
  stack.objects.push_back(std::move(object));
}
