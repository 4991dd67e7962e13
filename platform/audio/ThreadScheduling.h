#pragma once
// Scheduling of one thread in the terms the song player asks for (timeshare, fixed priority,
// importance relative to a base priority, real-time constraints), mapped to what Linux offers:
// nice values for importance, SCHED_RR for fixed and real-time work. Raising a thread needs
// privileges that a desktop process seldom has; then the call fails and the thread keeps its
// scheduling, best effort.

#include <cstdint>
#include <sys/types.h>

#include "platform/audio/AudioTypes.h"

enum class ThreadPolicy { timeshare, roundRobin, fifo, other };

struct ThreadSchedulingInfo {
  ThreadPolicy policy = ThreadPolicy::other;
  int32_t basePriority = 0;     // timeshare priorities centre on 31 (nice 0), as the player expects
  int32_t currentPriority = 0;
};

constexpr int32_t kThreadDefaultPriority = 31;

// The calling thread's kernel id, for the calls below.
pid_t currentThreadID();

AudioStatus getThreadSchedulingInfo(pid_t thread, ThreadSchedulingInfo& info);
// timeshare false: a fixed priority that does not decay.
AudioStatus setThreadExtendedPolicy(pid_t thread, bool timeshare);
// importance: how far above (or below) the process's base priority (its main thread's) the
// thread should run.
AudioStatus setThreadPrecedencePolicy(pid_t thread, int32_t importance);
// Real-time work of computation units every period, done within constraint.
AudioStatus setThreadTimeConstraintPolicy(pid_t thread, uint32_t period, uint32_t computation, uint32_t constraint,
                                          bool preemptible);
