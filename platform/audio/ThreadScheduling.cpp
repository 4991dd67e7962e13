/*
 * Reads and changes the scheduling of one kernel thread through Linux system calls and turns each
 * outcome into an AudioStatus. Fixed-priority and real-time requests meet in one round-robin
 * helper, while importance becomes a nice value. Nothing is kept between calls: a query asks the
 * kernel afresh and so sees what a setter has just done.
 */
#include "platform/audio/ThreadScheduling.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The round-robin priority given to fixed-priority and real-time threads: in the middle of the
// range, above every timeshare thread and below the kernel's own.
constexpr int kRealTimePriority = 50;

// Must be called straight after the failing call, before anything else can change errno. An
// unknown thread (ESRCH), for example, comes out as a parameter error.
AudioStatus statusOfErrno() { return errno == EPERM || errno == EACCES ? kAudioStatusNotWritable : kAudioStatusParameter; }

AudioStatus roundRobin(pid_t thread) {
  sched_param parameter{};
  parameter.sched_priority = kRealTimePriority;
  return sched_setscheduler(thread, SCHED_RR, &parameter) == 0 ? kAudioStatusOK : statusOfErrno();
}

}  // namespace

pid_t currentThreadID() { return pid_t(syscall(SYS_gettid)); }

AudioStatus getThreadSchedulingInfo(pid_t thread, ThreadSchedulingInfo& info) {
  int policy = sched_getscheduler(thread);
  if (policy < 0) return statusOfErrno();
  if (policy == SCHED_OTHER || policy == SCHED_BATCH || policy == SCHED_IDLE) {
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells it from a failure.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, id_t(thread));
    if (nice == -1 && errno != 0) return statusOfErrno();
    info.policy = ThreadPolicy::timeshare;
    // The scale runs against nice: nice 5 gives 26, nice -5 gives 36.
    info.basePriority = info.currentPriority = kThreadDefaultPriority - nice;
    return kAudioStatusOK;
  }
  if (policy == SCHED_RR || policy == SCHED_FIFO) {
    sched_param parameter{};
    if (sched_getparam(thread, &parameter) != 0) return statusOfErrno();
    info.policy = policy == SCHED_RR ? ThreadPolicy::roundRobin : ThreadPolicy::fifo;
    info.basePriority = info.currentPriority = parameter.sched_priority;
    return kAudioStatusOK;
  }
  // Any other policy is no failure: the info goes back to its defaults, policy other and both
  // priorities 0.
  info = ThreadSchedulingInfo{};
  return kAudioStatusOK;
}

AudioStatus setThreadExtendedPolicy(pid_t thread, bool timeshare) {
  if (!timeshare) return roundRobin(thread);
  // Linux accepts SCHED_OTHER only with a static priority of 0, which the empty braces give.
  sched_param parameter{};
  return sched_setscheduler(thread, SCHED_OTHER, &parameter) == 0 ? kAudioStatusOK : statusOfErrno();
}

AudioStatus setThreadPrecedencePolicy(pid_t thread, int32_t importance) {
  // Relative to the process's base, its main thread's nice value, as importance is to a task's.
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, id_t(getpid()));
  if (base == -1 && errno != 0) return statusOfErrno();
  // With a base of 0, importance -4 gives nice 4, and importance 30 gives -30, which is held at
  // -20.
  int nice = std::clamp(base - importance, -20, 19);
  return setpriority(PRIO_PROCESS, id_t(thread), nice) == 0 ? kAudioStatusOK : statusOfErrno();
}

AudioStatus setThreadTimeConstraintPolicy(pid_t thread, uint32_t, uint32_t computation, uint32_t, bool) {
  // Of the constraints only computation is looked at; period, constraint and preemptible do not
  // change the result.
  if (computation == 0) return kAudioStatusParameter;
  return roundRobin(thread);
}
