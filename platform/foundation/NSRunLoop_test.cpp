/*
 * Drives the loop from outside through sockets, posting threads and timers, on the real clock and
 * on a virtual one. The real-clock tests call resetMainRunLoop first and last, so that nothing
 * scheduled in one test reaches the next. Their elapsed-time checks stay far below the limit given
 * to the run, so a pass means that the loop was woken and did not just time out. The virtual-time
 * tests open a VirtualTimeScope instead and check exact instants, using clock holds to keep time
 * from jumping while another thread still has work to post.
 */
#include "platform/foundation/NSRunLoop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

// Two connected stream sockets, closed together at the end of the scope. They are non-blocking so
// that a handler can read until nothing is left without hanging the loop.
class SocketPair {
 public:
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds_), 0); }
  ~SocketPair() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int near() const { return fds_[0]; }
  int far() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(NSRunLoopTest, FileDescriptorSourceFiresWhenItsSocketIsReadable) {
  NSRunLoop::resetMainRunLoop();
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  SocketPair pair;
  std::vector<char> received;
  unsigned seen = 0;
  auto source = makeRef<FileDescriptorSource>(pair.near(), FileDescriptorSource::kReadable,
                                              [&](FileDescriptorSource*, unsigned events) {
                                                seen |= events;
                                                // Reads until read() returns something other than 1,
                                                // which on an empty non-blocking socket is -1. A
                                                // byte left behind would keep the socket readable.
                                                char byte = 0;
                                                while (read(pair.near(), &byte, 1) == 1) received.push_back(byte);
                                              });
  loop->addSourceForMode(source, NSDefaultRunLoopMode);
  Ref<Clock> clock = Clock::shared();

  // Nothing to read: the run ends at its limit without calling the handler.
  EXPECT_TRUE(loop->runModeBeforeDate(NSDefaultRunLoopMode, clock->now()));
  // The run still returned true, because the mode holds a source; only the handler was not called.
  EXPECT_EQ(seen, 0u);

  // Both bytes are in the socket before the run starts, so one call of the handler collects "ab".
  ASSERT_EQ(write(pair.far(), "ab", 2), 2);
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop->runModeBeforeDate(NSDefaultRunLoopMode, clock->now() + 30));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(received, (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(seen, unsigned(FileDescriptorSource::kReadable));

  // Writable interest and a source that removes itself from its own handler.
  int writableCalls = 0;
  // The near end is removed from the mode below, before the next run, so only `other` can be
  // called there.
  source->setInterest(FileDescriptorSource::kWritable);
  auto other = makeRef<FileDescriptorSource>(pair.far(), FileDescriptorSource::kWritable,
                                             [&](FileDescriptorSource* self, unsigned events) {
                                               EXPECT_EQ(events, unsigned(FileDescriptorSource::kWritable));
                                               ++writableCalls;
                                               // The source leaves the mode while the loop is still
                                               // calling it, so the loop must cope with its sources
                                               // changing during a handler.
                                               self->invalidate();
                                             });
  loop->addSourceForMode(other, NSDefaultRunLoopMode);
  loop->removeSourceForMode(source.get(), NSDefaultRunLoopMode);
  EXPECT_TRUE(loop->runModeBeforeDate(NSDefaultRunLoopMode, clock->now() + 30));
  EXPECT_EQ(writableCalls, 1);
  // One source was removed and the other invalidated itself, so the mode is empty and the run
  // returns false without waiting the 30 seconds.
  EXPECT_FALSE(loop->runModeBeforeDate(NSDefaultRunLoopMode, clock->now() + 30));  // nothing left
  NSRunLoop::resetMainRunLoop();
}

TEST(NSRunLoopTest, PostFromAnotherThreadWakesALoopBlockedOnTheRealClock) {
  NSRunLoop::resetMainRunLoop();
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  // Keeps the mode from being empty. Without it a run that starts before the post arrives would
  // return false at once.
  auto keepAlive = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(600, false, [](NSTimer*) {});
  std::atomic<bool> ran{false};
  // The post may come before the loop waits or during the wait; the run has to end early in both
  // cases.
  std::thread poster([&] { loop->performBlock([&] { ran = true; }); });
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop->runModeBeforeDate(NSDefaultRunLoopMode, Clock::shared()->now() + 60));
  auto waited = std::chrono::steady_clock::now() - started;
  poster.join();
  EXPECT_TRUE(ran);
  EXPECT_LT(waited, std::chrono::seconds(30));
  // Its deadline is 600 seconds away, so the run must have ended through the post and not through
  // this timer.
  EXPECT_TRUE(keepAlive->isValid());
  NSRunLoop::resetMainRunLoop();
}

TEST(NSRunLoopTest, StopBeforeARunEndsThatRun) {
  NSRunLoop::resetMainRunLoop();
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  // With a timer in the mode, an empty loop cannot be the reason for the early return.
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(600, false, [](NSTimer*) {});
  loop->stop();  // as a thread does that cancels a loop it has not seen running yet
  auto started = std::chrono::steady_clock::now();
  loop->runUntilDate(Clock::shared()->now() + 60);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  NSRunLoop::resetMainRunLoop();
}

TEST(NSRunLoopTest, PosterThatWaitsResumesOnceTheMainLoopRanItsBlock) {
  VirtualTimeScope time;
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  // The vector has no lock: the wait orders 1 before 2, and join() orders both before the check.
  std::vector<int> order;
  std::thread poster([&] {
    loop->performInModesBlock({std::string(NSDefaultRunLoopMode)}, [&] { order.push_back(1); }, true);
    order.push_back(2);  // the main thread is inside runModeBeforeDate or past it
    loop->stop();
  });
  // Gives `run` something to stay for, so that it lasts until the poster calls stop.
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1e6, false, [](NSTimer*) {});
  Clock::Hold hold = time.clock().holdTime();  // nothing moves virtual time while the poster runs
  loop->run();
  poster.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // Without the hold the loop could have jumped to the timer at 1e6 seconds before the block was
  // posted.
  EXPECT_EQ(time.elapsed(), 0.0);
}

TEST(NSRunLoopTest, HeldVirtualClockWaitsForWorkFromAnotherThread) {
  VirtualTimeScope time;
  NSTimeInterval deliveredAt = -1;
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(10, false, [](NSTimer*) {});
  // The hold is taken on the main thread while the lambda is built, so it is in force before
  // runFor starts. Taken inside the thread, it could come after the clock had already jumped to
  // the timer at 10.
  std::thread worker([&, hold = time.clock().holdTime()]() mutable {
    NSRunLoop::mainRunLoop()->performBlock([&] { deliveredAt = time.elapsed(); });
    // Assigning an empty hold lets time move again, but only after the block is queued; that is
    // why it is delivered at 0 and not at 10.
    hold = Clock::Hold();
  });
  time.runFor(20);
  worker.join();
  EXPECT_EQ(deliveredAt, 0.0);
  EXPECT_EQ(time.elapsed(), 20.0);
  // A run whose limit has come never waits, held or not.
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(100, false, [](NSTimer*) {});
  // This thread owns the hold itself, so a run that waited for its release would never return.
  Clock::Hold held = time.clock().holdTime();
  EXPECT_TRUE(NSRunLoop::mainRunLoop()->runModeBeforeDate(NSDefaultRunLoopMode, time.clock().now()));
}

TEST(NSRunLoopTest, LoopOfAnotherThreadFollowsTheVirtualClock) {
  VirtualTimeScope time;
  std::atomic<double> firedAt{-1};
  std::atomic<bool> scheduled{false};
  std::thread worker([&] {
    Ref<NSRunLoop> loop = NSRunLoop::currentRunLoop();
    EXPECT_NE(loop, NSRunLoop::mainRunLoop());
    // The timer belongs to the worker's loop, so the clock has to be moved by the main thread
    // before it can fire.
    NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(5, false, [&](NSTimer*) { firedAt = time.elapsed(); });
    scheduled = true;
    loop->runUntilInstant(5);
  });
  while (!scheduled) std::this_thread::yield();
  // Starts only once the timer is scheduled, so that its 5 seconds count from 0 and the move to 7
  // passes them.
  time.runFor(7);
  worker.join();
  // Not an exact match: the worker reads the time on its own thread while the main thread may
  // already have moved on towards 7.
  EXPECT_GE(firedAt.load(), 5.0);
}

TEST(NSRunLoopTest, ObjectsAddedToThePoolLiveUntilTheEndOfTheTurn) {
  VirtualTimeScope time;
  Weak<NSObject> pending;
  std::vector<bool> aliveAt;
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1, false, [&](NSTimer*) {
    id object = makeRef<NSObject>();
    // A weak reference, so after the handler returns only the pool keeps the object alive.
    pending = object;
    NSAutoreleasePool::addObject(object);
  });
  // Due at 1 like the timer before it, so it fires second in the same pass and sees the object
  // alive. The timer at 2 fires in a later pass, after the pool was drained.
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1, false, [&](NSTimer*) { aliveAt.push_back(!pending.expired()); });
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(2, false, [&](NSTimer*) { aliveAt.push_back(!pending.expired()); });
  time.runFor(3);
  EXPECT_EQ(aliveAt, (std::vector<bool>{true, false}));
}

TEST(NSRunLoopTest, EmptyModeReturnsAtOnceAndPostedWorkRunsOnlyInItsModes) {
  VirtualTimeScope time;
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  EXPECT_FALSE(loop->runModeBeforeDate(NSDefaultRunLoopMode, time.clock().now() + 100));
  std::vector<std::string> ran;
  // Stays queued through the run of the default mode below and is handed out by the run of
  // "tracking".
  loop->performInModesBlock({"tracking"}, [&] { ran.push_back("tracking only"); });
  loop->performBlock([&] { ran.push_back("common"); });
  EXPECT_TRUE(loop->runModeBeforeDate(NSDefaultRunLoopMode, time.clock().now()));
  EXPECT_EQ(ran, (std::vector<std::string>{"common"}));
  // Nothing but the queued block is in this mode, and that is enough for the run to count as
  // having work.
  EXPECT_TRUE(loop->runModeBeforeDate("tracking", time.clock().now()));
  EXPECT_EQ(ran.back(), "tracking only");
  EXPECT_EQ(loop->currentMode(), "");
  EXPECT_EQ(time.elapsed(), 0.0);
}

}  // namespace
