#pragma once
// Deferred release: objects handed to the innermost pool of the thread are kept alive until that
// pool drains. Every pass of a run loop has a pool of its own, so what is added during a timer,
// a source callback or posted work lives until the end of that turn of the loop.
//
// A pool is a scope; pools nest. Outside any pool, objects wait for the thread to end.

#include "platform/runtime/NSObject.h"

class NSAutoreleasePool {
 public:
  NSAutoreleasePool();
  ~NSAutoreleasePool();  // drains
  NSAutoreleasePool(const NSAutoreleasePool&) = delete;
  NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;

  static void addObject(id object);

 private:
  size_t mark_;  // how many objects the thread's pools held when this one began
};
