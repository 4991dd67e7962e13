/*
 * Holds a thread's deferred objects in one list, made on first use, and releases its tail back to
 * a pool's mark. What is still there when the thread ends is released then.
 */
#include "platform/foundation/NSAutoreleasePool.h"

#include <iterator>

constinit thread_local NSAutoreleasePool::ThreadPools* NSAutoreleasePool::threadPools = nullptr;

NSAutoreleasePool::ThreadPools* NSAutoreleasePool::startThread() {
  static thread_local ThreadPools pools;
  return threadPools = &pools;
}

NSAutoreleasePool::ThreadPools::~ThreadPools() {
  // Set before draining, so an object added by a destructor is dropped instead of queued.
  ending = true;
  drainTo(0);
}

// Releases newest first; objects added while a batch is released form the next batch.
void NSAutoreleasePool::ThreadPools::drainTo(size_t mark) {
  while (objects.size() > mark) {
    // The tail is moved out before anything is released, because a destructor may add objects and
    // so change the list.
    std::vector<id> batch(std::make_move_iterator(objects.begin() + std::ptrdiff_t(mark)),
                          std::make_move_iterator(objects.end()));
    objects.resize(mark);
    while (!batch.empty()) batch.pop_back();
  }
}

void NSAutoreleasePool::addObject(id object) {
  ThreadPools& stack = pools();
  if (!object || stack.ending) return;
  stack.objects.push_back(std::move(object));
}
