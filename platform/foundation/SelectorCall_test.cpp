/*
 * Drives one probe object through the callback routes that take a target and selector: timers,
 * delayed performs, notifications and threads. Each probe method appends a line to log, so a test
 * compares one list to check the calls, their arguments and their order. Timer tests advance time
 * through VirtualTimeScope; the thread tests run the main loop until another thread stops it.
 */
#include "platform/foundation/SelectorCall.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSThreadPerformAdditions.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"

// A receiver of every callback style by selector, reachable through the runtime.
class SelectorProbe : public NSObject {
  BOPBOP_CLASS(SelectorProbe, NSObject)

  void ping() { log.push_back("ping"); }
  // A call that arrives without its timer logs "tick nil" instead of crashing the test.
  void tick(Ref<NSTimer> timer) { log.push_back("tick " + userInfoText(timer ? timer->userInfo() : nullptr)); }
  void roomListArrived(Ref<NSNotification> notification) { log.push_back("note " + notification->name()->utf8()); }
  void take(id value) { log.push_back("take " + userInfoText(value)); }
  // The prefix is taken when the call runs, so it shows the thread that ran it and not the one
  // that asked for it.
  void fromThread(id value) { log.push_back(std::string(NSThread::isMainThread() ? "main " : "worker ") + userInfoText(value)); }

  // Logs here, answers on the main thread and stops the main loop.
  void relay(id value) {
    fromThread(value);
    // Waiting for the answer keeps the two log writes in order and lets the loop stop only after
    // the second.
    NSThreadPerformAdditions::performSelectorOnMainThreadWithObjectWaitUntilDone(Ref<SelectorProbe>(this), "fromThread:",
                                                                                value, true);
    NSRunLoop::mainRunLoop()->stop();
  }

  static std::string userInfoText(const id& value) { return value ? value->description() : "nil"; }
  std::vector<std::string> log;
};

BOPBOP_REGISTER(SelectorProbe) {
  // The colon is part of the name: methods with an argument are registered with it, ping without,
  // and the tests must spell them the same way.
  cls.method<&SelectorProbe::ping>("ping");
  cls.method<&SelectorProbe::tick>("tick:");
  cls.method<&SelectorProbe::roomListArrived>("roomListArrived:");
  cls.method<&SelectorProbe::take>("take:");
  cls.method<&SelectorProbe::fromThread>("fromThread:");
  cls.method<&SelectorProbe::relay>("relay:");
}

namespace {

class SelectorCallTest : public ::testing::Test {
 protected:
  // Declared before the probe, so it is set up first and torn down last.
  VirtualTimeScope time;
  Ref<SelectorProbe> probe = makeRef<SelectorProbe>();
};

TEST_F(SelectorCallTest, TimerSendsItselfOrNothingAndKeepsItsTargetUntilInvalidated) {
  Weak<SelectorProbe> weak = probe;
  auto tick = NSTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(1, probe, "tick:", "beat"_ns, true);
  NSTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(1.5, probe, "ping", nullptr, false);
  // The repeating timer fires at 1 and 2 and the single one at 1.5, so the ping lands between two
  // ticks; a timer due exactly at the end still fires.
  time.runFor(2);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"tick beat", "ping", "tick beat"}));
  // The test's own reference goes, so from here on only a timer can keep the probe alive.
  probe = nullptr;
  EXPECT_FALSE(weak.expired());  // the repeating timer holds it
  tick->invalidate();
  // Expiry here also shows that the fired "ping" timer no longer holds the probe.
  EXPECT_TRUE(weak.expired());
}

TEST_F(SelectorCallTest, DelayedSelectorsRunInOrderAndCancelBySelectorAndArgument) {
  NSDelayedPerforming::performSelectorWithObjectAfterDelay(probe, "take:", "a"_ns, 0.25);
  NSDelayedPerforming::performSelectorWithObjectAfterDelay(probe, "take:", "b"_ns, 0.1);
  NSDelayedPerforming::performSelectorWithObjectAfterDelayInModes(probe, "ping", nullptr, 0.1, {"tracking"});
  // Target and selector match both "take:" requests; the argument is what limits the cancellation
  // to "a".
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTargetSelectorObject(probe.get(), "take:", "a"_ns.get());
  time.runFor(1);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"take b"}));  // "ping" waits for the tracking mode
  // The request came due at 0.1, long before this instant, so a run of its mode that ends now
  // still delivers it.
  NSRunLoop::mainRunLoop()->runModeBeforeDate("tracking", time.clock().now());
  EXPECT_EQ(probe->log.back(), "ping");
}

TEST_F(SelectorCallTest, NotificationObserverBySelectorGetsTheNotification) {
  auto center = makeRef<NSNotificationCenter>();
  center->addObserverSelectorNameObject(probe, "roomListArrived:", "kVorLiveNotificationDidReceiveRoomList", nullptr);
  // An observer without a name hears the post too; it was added second and is called second.
  center->addObserverSelectorNameObject(probe, "ping", std::nullopt, nullptr);
  center->postNotificationNameObject("kVorLiveNotificationDidReceiveRoomList", nullptr);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"note kVorLiveNotificationDidReceiveRoomList", "ping"}));
}

TEST_F(SelectorCallTest, WorkerThreadAnswersOnTheMainThreadBySelector) {
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1e4, true, [](NSTimer*) {});  // keeps the loop running
  Clock::Hold hold = time.clock().holdTime();
  // The thread captures its own reference to the probe.
  std::thread worker([probe = probe] {
    probe->fromThread("call"_ns);
    // The worker waits until the main thread has logged the reply, so the two never append at once
    // and the loop isn't stopped before the reply.
    NSThreadPerformAdditions::performSelectorOnMainThreadWithObjectWaitUntilDone(probe, "fromThread:", "reply"_ns, true);
    NSRunLoop::mainRunLoop()->stop();
  });
  NSRunLoop::mainRunLoop()->run();
  // Joined before the log is read, and because destroying a joinable std::thread ends the program.
  worker.join();
  EXPECT_EQ(probe->log, (std::vector<std::string>{"worker call", "main reply"}));
}

TEST_F(SelectorCallTest, DetachedThreadSendsTheSelectorOnItsOwnThread) {
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1e4, true, [](NSTimer*) {});
  Clock::Hold hold = time.clock().holdTime();
  // There is no handle to join here; relay itself stops the main loop once its answer is logged.
  NSThread::detachNewThreadSelectorToTargetWithObject("relay:", probe, "detached"_ns);
  NSRunLoop::mainRunLoop()->run();
  EXPECT_EQ(probe->log, (std::vector<std::string>{"worker detached", "main detached"}));
}

}  // namespace
