#pragma once
// A detached POSIX thread with scheduling settings: a priority relative to the creating thread's
// base priority, optionally fixed, or real-time time constraints. Settings made before the thread
// runs are applied at its entry. Cancellation is cooperative: destruction cancels, and the
// routine ends when it sees isCurrentThreadCancelled().

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/audio/AudioTypes.h"
#include "platform/runtime/NSObject.h"

class CPThread : public NSObject {
 public:
  using Routine = void* (*)(void* parameter);

  // initWithRoutine:parameter:priority:fixedPriority:autoDelete:
  CPThread(Routine routine, void* parameter, int32_t priority, bool fixedPriority, bool autoDelete);
  ~CPThread() override;

  // 0 or the error of creating the thread.
  int start();
  void setPriorityFixed(int32_t priority, bool fixed);
  void setTimeConstraintsComputationConstraintPreemptible(uint32_t period, uint32_t computation, uint32_t constraint,
                                                          bool preemptible);
  // kind 0: base priority, 1: current priority, of a thread by kernel id; 0 for other policies.
  static int32_t getScheduledPriorityKind(pid_t thread, int kind);

  pthread_t pthread() const;
  bool isCurrentThread() const;
  bool isRunning() const;
  static bool isCurrentThreadCancelled();

  // What was asked, and how applying it last went (raising a thread may need privileges).
  int32_t priority() const;
  bool fixedPriority() const;
  bool timeConstraintsSet() const;
  int32_t creatorBasePriority() const;
  AudioStatus schedulingStatus() const;

 private:
  struct State;
  static void* entry(void* state);
  static void applyScheduling(State& state);

  std::shared_ptr<State> state_;
};
