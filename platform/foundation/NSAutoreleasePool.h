#pragma once
// Deferred release: objects handed to the innermost pool of the thread are kept alive until that
// pool drains. Every pass of a run loop has a pool of its own, so what is added during a timer,
// a source callback or posted work lives until the end of that turn of the loop.
//
// A pool is a scope; pools nest. Outside any pool, objects wait for the thread to end.

#include <cstddef>
#include <vector>

#include "platform/runtime/NSObject.h"

class NSAutoreleasePool {
 public:
  NSAutoreleasePool() : mark_(pools().objects.size()) {}
  ~NSAutoreleasePool() {  // drains
    if (pools().objects.size() > mark_) pools().drainTo(mark_);
  }
  NSAutoreleasePool(const NSAutoreleasePool&) = delete;
  NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;

  static void addObject(id object);

 private:
  // The objects of every pool of the thread, innermost pool's last; the first ones belong to no
  // pool and go when the thread ends. A pool is only the length the list had when it began: one
  // that gets no object costs two reads of it, inline, since pools are made around every bridged
  // script call.
  struct ThreadPools {
    std::vector<id> objects;
    bool ending = false;  // while the thread ends, what comes in is let go at once
    ~ThreadPools();
    void drainTo(size_t mark);
  };
  static ThreadPools& pools() {
    ThreadPools* pools = threadPools;
    if (!pools) [[unlikely]] pools = startThread();
    return *pools;
  }
  static ThreadPools* startThread();

  // In the initial TLS block: reached without a constructor check or a dynamic TLS lookup.
  __attribute__((tls_model("initial-exec"))) static constinit thread_local ThreadPools* threadPools;

  size_t mark_;  // how many objects the thread's pools held when this one began
};
