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
  NSAutoreleasePool() : mark_(objects().size()) {}
  ~NSAutoreleasePool() {  // drains
    if (objects().size() > mark_) drainTo(mark_);
  }
  NSAutoreleasePool(const NSAutoreleasePool&) = delete;
  NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;

  static void addObject(id object);

 private:
  // The objects of every pool of the thread, innermost pool's last. A pool is only the length
  // this list had when it began: one that gets no object costs two reads of it, inline, since
  // pools are made around every bridged script call.
  static std::vector<id>& objects() {
    std::vector<id>* objects = threadObjects;
    if (!objects) [[unlikely]] objects = startThread();
    return *objects;
  }
  static std::vector<id>* startThread();
  static void drainTo(size_t mark);

  // In the initial TLS block: reached without a constructor check or a dynamic TLS lookup.
  __attribute__((tls_model("initial-exec"))) static constinit thread_local std::vector<id>* threadObjects;

  size_t mark_;  // how many objects the thread's pools held when this one began
};
