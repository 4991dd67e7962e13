/*
 * Checks thread identity, the hand-over to the main thread, sleeping on a virtual clock and lock
 * exclusion. Other threads note what they observe in locals, and the test thread examines these
 * after the report or the join, so the expectations run on one thread.
 */
#include "platform/foundation/NSThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/NSLock.h"
#include "platform/foundation/NSRecursiveLock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThreadPerformAdditions.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

TEST(NSThreadTest, DetachedThreadHasItsOwnDictionaryAndReportsToTheMainThread) {
  VirtualTimeScope time;
  // If the two threads shared a dictionary, this entry would make the new thread count 1 instead
  // of 0.
  NSThread::currentThread()->threadDictionary()->setObjectForKey(makeRef<NSObject>(), "script");
  // Each field starts at the value that fails, so a step that never ran is noticed.
  struct Seen {
    bool main = true;
    bool sameThreadObject = false;
    bool dictionaryEmpty = false;
    bool reportOnMain = false;
  } seen;
  NSThread::detachNewThreadWithBlock([&] {
    seen.main = NSThread::isMainThread();
    seen.sameThreadObject = NSThread::currentThread() == NSThread::currentThread();
    seen.dictionaryEmpty = NSThread::currentThread()->threadDictionary()->count() == 0;
    NSThreadPerformAdditions::performBlockOnMainThread(
        [&] {
          seen.reportOnMain = NSThread::isMainThread();
          // Ends run() below; by then the new thread has written its three fields.
          NSRunLoop::mainRunLoop()->stop();
        },
        true);
  });
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1e4, true, [](NSTimer*) {});  // keeps the loop running
  Clock::Hold hold = time.clock().holdTime();
  NSRunLoop::mainRunLoop()->run();
  EXPECT_TRUE(NSThread::isMainThread());
  EXPECT_EQ(NSThread::currentThread(), NSThread::mainThread());
  EXPECT_TRUE(NSThread::mainThread()->threadDictionary()->objectForKey("script"));
  EXPECT_FALSE(seen.main);
  EXPECT_TRUE(seen.sameThreadObject);
  EXPECT_TRUE(seen.dictionaryEmpty);
  EXPECT_TRUE(seen.reportOnMain);
  // The main thread outlives this test, so its entry is taken out again.
  NSThread::mainThread()->threadDictionary()->removeObjectForKey("script");
}

TEST(NSThreadTest, WaitingPerformOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  // No loop is running here, so a block that was merely queued would leave ran false.
  NSThreadPerformAdditions::performBlockOnMainThread([&] { ran = true; }, true);
  EXPECT_TRUE(ran);
}

TEST(NSThreadTest, SleepOnAVirtualClockTakesNoTime) {
  VirtualTimeScope time;
  auto started = std::chrono::steady_clock::now();
  NSThread::sleepForTimeInterval(3600);
  EXPECT_EQ(time.elapsed(), 3600.0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(NSLockTest, LocksExcludeOtherThreadsAndRecursiveLockReenters) {
  auto lock = makeRef<NSLock>();
  auto recursive = makeRef<NSRecursiveLock>();
  lock->lock();
  recursive->lock();
  // A second hold by the same thread, which is why two unlocks follow.
  EXPECT_TRUE(recursive->tryLock());
  bool otherGotLock = true;
  bool otherGotRecursive = true;
  std::thread([&] {
    // tryLock gives up where lock would wait forever for the thread that is joining this one.
    otherGotLock = lock->tryLock();
    otherGotRecursive = recursive->tryLock();
  }).join();
  EXPECT_FALSE(otherGotLock);
  EXPECT_FALSE(otherGotRecursive);
  lock->unlock();
  recursive->unlock();
  recursive->unlock();
  std::thread([&] {
    otherGotLock = lock->tryLock();
    otherGotRecursive = recursive->tryLock();
    // A lock has to be released by the thread that took it, so this cannot wait until after the
    // join.
    if (otherGotLock) lock->unlock();
    if (otherGotRecursive) recursive->unlock();
  }).join();
  EXPECT_TRUE(otherGotLock);
  EXPECT_TRUE(otherGotRecursive);
}

}  // namespace
