/*
 * Checks scheduling calls against the running kernel, with the expected priorities worked out from
 * the process's actual nice value instead of a fixed one. Tests that change scheduling do so on
 * short-lived threads, which leaves the test runner's own thread as it was. As privileges differ
 * between machines, raising a thread may succeed or be refused, and each outcome has its own
 * checks.
 */
#include "platform/audio/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// The nice value of the process's main thread, the base that importance counts from.
int processNice() {
  errno = 0;
  return getpriority(PRIO_PROCESS, id_t(getpid()));
}

// Runs the work on a thread of its own, so that what it changes goes with that thread.
void onFreshThread(const std::function<void(pid_t)>& work) {
  // Joining at once keeps the work, captured by reference, alive while the thread uses it. A fatal
  // assertion inside the work ends only that work, not the test that called.
  std::thread([&] { work(currentThreadID()); }).join();
}

TEST(ThreadScheduling, TimeshareThreadsReportTheirNiceValueAroundThirtyOne) {
  ThreadSchedulingInfo info;
  ASSERT_EQ(getThreadSchedulingInfo(currentThreadID(), info), kAudioStatusOK);
  EXPECT_EQ(info.policy, ThreadPolicy::timeshare);
  EXPECT_EQ(info.basePriority, kThreadDefaultPriority - getpriority(PRIO_PROCESS, id_t(currentThreadID())));
  EXPECT_EQ(info.currentPriority, info.basePriority);
}

TEST(ThreadScheduling, LowerImportanceRunsThatFarBelowTheProcessBase) {
  for (int32_t importance : {-1, -4, -19}) {
    SCOPED_TRACE(importance);
    onFreshThread([&](pid_t thread) {
      // Giving way needs no privilege, so success is demanded here, unlike when raising.
      ASSERT_EQ(setThreadPrecedencePolicy(thread, importance), kAudioStatusOK);
      ThreadSchedulingInfo info;
      ASSERT_EQ(getThreadSchedulingInfo(thread, info), kAudioStatusOK);
      // Nice values end at 19. From a base of 0, importance -4 gives nice 4 and priority 27, and
      // -19 reaches the limit with priority 12; a base above 0 would pass it without the min.
      const int expectedNice = std::min(processNice() - importance, 19);
      EXPECT_EQ(info.basePriority, kThreadDefaultPriority - expectedNice);
    });
  }
}

// Raising a thread above the others needs privileges: granted, it shows; refused, the call says
// so and the thread keeps its scheduling.
TEST(ThreadScheduling, RaisingIsGrantedOrRefusedAsNotWritable) {
  // One way of raising a thread, with the check that applies when the system grants it; the checks
  // for a refusal are the same for each and stand in the loop.
  struct Case {
    const char* name;
    std::function<AudioStatus(pid_t)> raise;
    std::function<void(const ThreadSchedulingInfo&)> expectGranted;
  };
  const Case cases[] = {
      {"higher importance", [](pid_t thread) { return setThreadPrecedencePolicy(thread, 5); },
       [](const ThreadSchedulingInfo& info) {
         // From a base of 0 this is nice -5, priority 36; -20 is the lowest nice value.
         EXPECT_EQ(info.basePriority, kThreadDefaultPriority - std::max(processNice() - 5, -20));
       }},
      {"fixed priority", [](pid_t thread) { return setThreadExtendedPolicy(thread, false); },
       [](const ThreadSchedulingInfo& info) { EXPECT_EQ(info.policy, ThreadPolicy::roundRobin); }},
      {"time constraints", [](pid_t thread) { return setThreadTimeConstraintPolicy(thread, 1000, 500, 800, true); },
       [](const ThreadSchedulingInfo& info) { EXPECT_EQ(info.policy, ThreadPolicy::roundRobin); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    onFreshThread([&](pid_t thread) {
      ThreadSchedulingInfo before, after;
      // Read on the same thread just before the attempt, as a fresh thread inherits its scheduling
      // and the test cannot assume what that is.
      ASSERT_EQ(getThreadSchedulingInfo(thread, before), kAudioStatusOK);
      const AudioStatus status = c.raise(thread);
      ASSERT_EQ(getThreadSchedulingInfo(thread, after), kAudioStatusOK);
      if (status == kAudioStatusOK) {
        c.expectGranted(after);
      } else {
        // A refusal must name missing permission, not a bad parameter, and leave nothing half
        // changed.
        EXPECT_EQ(status, kAudioStatusNotWritable);
        EXPECT_EQ(after.policy, before.policy);
        EXPECT_EQ(after.basePriority, before.basePriority);
      }
    });
  }
}

TEST(ThreadScheduling, UnusableRequestsAreParameterErrors) {
  onFreshThread([](pid_t thread) {
    // Refused before the kernel is asked, so the result does not depend on privileges.
    EXPECT_EQ(setThreadTimeConstraintPolicy(thread, 1000, 0, 800, true), kAudioStatusParameter) << "no computation";
  });
  ThreadSchedulingInfo info;
  // The kernel rejects a negative thread id as an invalid argument, which is not a permission
  // error.
  EXPECT_EQ(getThreadSchedulingInfo(-1, info), kAudioStatusParameter) << "no such thread";
}

}  // namespace
