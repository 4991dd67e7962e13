/*
 * Runs a routine on a detached POSIX thread and keeps what both sides need in a State held by
 * shared_ptr, so the thread can outlive the object that started it. start() parks a reference to
 * the State inside the State itself; entry() takes it over under the mutex, applies the stored
 * scheduling and then calls the routine. The setters store their values under the same mutex and
 * apply them directly once entry() has recorded the thread's id. Destroying the object joins
 * nothing: it raises a flag that the routine has to poll.
 */
#include "songs/CCoreAudioLite/Utilities/CPThread.h"

#include "platform/audio/ThreadScheduling.h"

struct CPThread::State {
  // The constructor sets routine, parameter, autoDelete and basePriority before a thread exists
  // and nothing writes them later, so they are read without the mutex.
  Routine routine = nullptr;
  void* parameter = nullptr;
  bool autoDelete = false;
  int32_t basePriority = 0;
  std::atomic<bool> cancelled{false};

  mutable std::mutex mutex;  // guards the fields below, shared with the thread
  // Set when pthread_create succeeds and not cleared afterwards, so a further start() returns 0
  // without creating a second thread.
  bool hasThread = false;
  pthread_t handle{};
  // Zero until entry() runs; the setters take a nonzero value as the sign that they must apply a
  // change themselves.
  pid_t threadID = 0;
  int32_t priority = 0;
  bool fixed = false;
  bool preemptible = true;
  bool timeConstrained = false;
  uint32_t period = 0;
  uint32_t computation = 0;
  uint32_t constraint = 0;
  AudioStatus schedulingStatus = kAudioStatusOK;
  Ref<CPThread> keepAlive;  // the thread's own reference when it deletes itself
  std::shared_ptr<State> handOver;  // the thread's reference to this state, taken at its entry
};

namespace {
// Points at the running State's flag while a routine runs inside entry(), and is null on other
// threads, which therefore read as not cancelled.
thread_local const std::atomic<bool>* tCancelled = nullptr;
}  // namespace

CPThread::CPThread(Routine routine, void* parameter, int32_t priority, bool fixedPriority, bool autoDelete)
    : state_(std::make_shared<State>()) {
  state_->routine = routine;
  state_->parameter = parameter;
  state_->autoDelete = autoDelete;
  state_->priority = priority;
  state_->fixed = fixedPriority;
  state_->basePriority = getScheduledPriorityKind(currentThreadID(), 0);
}

// With autoDelete the thread holds a reference until its routine returns, so dropping the outside
// references does not cancel it.
CPThread::~CPThread() { state_->cancelled = true; }

int CPThread::start() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->hasThread) return 0;
  if (state_->autoDelete) state_->keepAlive = Ref<CPThread>(this);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // The new thread receives a bare pointer, so the owning reference has to be in place before
  // pthread_create. Until entry() moves it out, the State owns itself.
  state_->handOver = state_;
  int result = pthread_create(&state_->handle, &attributes, &CPThread::entry, state_.get());
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    // No entry() will collect these references, so both cycles are broken here; otherwise the
    // State and the object would keep themselves alive. hasThread is still false, so start() may
    // be tried again.
    state_->handOver = nullptr;
    state_->keepAlive = nullptr;
    return result;
  }
  state_->hasThread = true;
  return 0;
}

void* CPThread::entry(void* raw) {
  std::shared_ptr<State> state;
  Ref<CPThread> self;
  {
    // Waits until start() lets go of the mutex, so handle and hasThread are set before the routine
    // can ask isCurrentThread(). The State outlives this lock because its reference is declared
    // outside the block.
    std::lock_guard<std::mutex> lock(static_cast<State*>(raw)->mutex);
    state = std::move(static_cast<State*>(raw)->handOver);
    state->threadID = currentThreadID();
    applyScheduling(*state);
    // Null unless autoDelete was set. It is released when entry() returns, which may run the
    // destructor on this thread.
    self = std::move(state->keepAlive);
  }
  tCancelled = &state->cancelled;
  void* result = state->routine(state->parameter);
  tCancelled = nullptr;
  return result;
}

// Called with the state's mutex held, on a thread that exists.
void CPThread::applyScheduling(State& state) {
  if (state.timeConstrained) {
    state.schedulingStatus = setThreadTimeConstraintPolicy(state.threadID, state.period, state.computation,
                                                           state.constraint, state.preemptible);
    return;
  }
  AudioStatus status = kAudioStatusOK;
  if (state.fixed) status = setThreadExtendedPolicy(state.threadID, false);
  // The policy takes an offset from the creator's base, not an absolute value: priority 37 asked
  // for by a creator at base 31 gives 6.
  AudioStatus precedence = setThreadPrecedencePolicy(state.threadID, state.priority - state.basePriority);
  // Both policies are attempted, and a failure of the first is the one reported.
  state.schedulingStatus = status != kAudioStatusOK ? status : precedence;
}

void CPThread::setPriorityFixed(int32_t priority, bool fixed) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->priority = priority;
  state_->fixed = fixed;
  state_->timeConstrained = false;
  // Sharing the mutex with entry() means no setting is lost: either it is stored before entry()
  // reads it, or the id is already known and it is applied here.
  if (state_->threadID) applyScheduling(*state_);
}

void CPThread::setTimeConstraintsComputationConstraintPreemptible(uint32_t period, uint32_t computation,
                                                                  uint32_t constraint, bool preemptible) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->period = period;
  state_->computation = computation;
  state_->constraint = constraint;
  state_->preemptible = preemptible;
  state_->timeConstrained = true;
  if (state_->threadID) applyScheduling(*state_);
}

int32_t CPThread::getScheduledPriorityKind(pid_t thread, int kind) {
  ThreadSchedulingInfo info;
  // A failed query also gives 0, so callers cannot tell it from a thread under another policy.
  if (getThreadSchedulingInfo(thread, info) != kAudioStatusOK || info.policy == ThreadPolicy::other) return 0;
  return kind == 1 ? info.currentPriority : info.basePriority;
}

pthread_t CPThread::pthread() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->handle;
}

bool CPThread::isCurrentThread() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->hasThread && pthread_equal(pthread_self(), state_->handle);
}

bool CPThread::isRunning() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->hasThread;
}

bool CPThread::isCurrentThreadCancelled() { return tCancelled && tCancelled->load(); }

int32_t CPThread::priority() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->priority;
}

bool CPThread::fixedPriority() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->fixed;
}

bool CPThread::timeConstraintsSet() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->timeConstrained;
}

int32_t CPThread::creatorBasePriority() const { return state_->basePriority; }

AudioStatus CPThread::schedulingStatus() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->schedulingStatus;
}
