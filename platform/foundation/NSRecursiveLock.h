#pragma once
// A lock that the thread holding it may take again; released after as many unlocks.

#include <mutex>

#include "platform/runtime/NSObject.h"

class NSRecursiveLock : public NSObject {
 public:
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool tryLock() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};
