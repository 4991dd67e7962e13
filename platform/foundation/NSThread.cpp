/*
 * Runs blocks on detached threads and gives running code its own thread object through a
 * thread-local reference. Selector calls are wrapped in a block and take the same path through
 * start.
 */
#include "platform/foundation/NSThread.h"

#include <unistd.h>

#include <mutex>
#include <thread>

#include "platform/foundation/SelectorCall.h"

namespace {

thread_local Ref<NSThread> currentThreadObject;

}  // namespace

void NSThread::detachNewThreadWithBlock(std::function<void()> block) {
  makeRef<NSThread>(std::move(block))->start();
}

void NSThread::detachNewThreadSelectorToTargetWithObject(Selector selector, const id& target, const id& argument) {
  if (!target) return;
  // The captures hold references, keeping target and argument alive until the block is destroyed.
  detachNewThreadWithBlock([selector, target, argument] { sendSelectorWithOptionalObject(target.get(), selector, argument); });
}

Ref<NSThread> NSThread::currentThread() {
  if (isMainThread()) return mainThread();
  if (!currentThreadObject) currentThreadObject = makeRef<NSThread>();
  return currentThreadObject;
}

Ref<NSThread> NSThread::mainThread() {
  // Never destroyed: other threads may ask for it while the process ends.
  static auto* main = new Ref<NSThread>([] {
    auto thread = makeRef<NSThread>();
    // Already executing, so a call to start on the main thread object returns without doing
    // anything.
    thread->state_ = State::kExecuting;
    thread->name_ = "main";
    return thread;
  }());
  return *main;
}

bool NSThread::isMainThread() {
  // On Linux the first thread of a process has the process id as its thread id.
  thread_local const bool isMain = gettid() == getpid();
  return isMain;
}

void NSThread::sleepForTimeInterval(NSTimeInterval seconds) {
  Ref<Clock> clock = Clock::shared();
  clock->sleepUntil(clock->monotonic() + seconds);
}

void NSThread::sleepUntilDate(NSTimeInterval date) {
  Ref<Clock> clock = Clock::shared();
  clock->sleepUntil(clock->monotonicForDate(date));
}

const Ref<NSMutableDictionary>& NSThread::threadDictionary() {
  if (!dictionary_) dictionary_ = NSMutableDictionary::dictionary();
  return dictionary_;
}

void NSThread::start() {
  State expected = State::kNew;
  // Of several calls, even concurrent ones, just the first finds kNew and launches a thread.
  if (!state_.compare_exchange_strong(expected, State::kExecuting)) return;
  // This reference keeps the object alive after the caller drops its own, as
  // detachNewThreadWithBlock does at once.
  std::thread([self = Ref<NSThread>(this)] {
    currentThreadObject = self;
    std::function<void()> block = std::move(self->block_);
    if (block) block();
    // Releases what the block captured before the state reads as finished.
    block = nullptr;
    self->state_.store(State::kFinished, std::memory_order_release);
  }).detach();
}
