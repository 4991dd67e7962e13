#pragma once
// A plain mutual-exclusion lock; usable with std::lock_guard.

#include <mutex>

#include "platform/runtime/NSObject.h"

class NSLock : public NSObject {
 public:
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool tryLock() { return mutex_.try_lock(); }

 private:
  std::mutex mutex_;
};
