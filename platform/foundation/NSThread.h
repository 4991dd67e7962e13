#pragma once
// Threads: the main one, threads started here and threads met on the way (made lazily).
//
// The thread dictionary belongs to its thread and is read and written there only. Sleeping goes
// through the shared clock, so a virtual clock sleeps without waiting.

#include <atomic>
#include <functional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/runtime/NSObject.h"

class NSThread : public NSObject {
 public:
  explicit NSThread(std::function<void()> block = nullptr) : block_(std::move(block)) {}

  // Starts a thread that runs `block`, or sends `selector` (with `argument` when it takes one) to
  // `target`, and ends. Target and argument are kept until then.
  static void detachNewThreadWithBlock(std::function<void()> block);
  static void detachNewThreadSelectorToTargetWithObject(Selector selector, const id& target, const id& argument);
  static Ref<NSThread> currentThread();
  static Ref<NSThread> mainThread();
  static bool isMainThread();
  static void sleepForTimeInterval(NSTimeInterval seconds);
  static void sleepUntilDate(NSTimeInterval date);

  // Runs the block on a new thread; once only.
  void start();
  void cancel() { cancelled_.store(true, std::memory_order_release); }
  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
  bool isExecuting() const { return state_.load(std::memory_order_acquire) == State::kExecuting; }
  bool isFinished() const { return state_.load(std::memory_order_acquire) == State::kFinished; }

  const Ref<NSMutableDictionary>& threadDictionary();
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

 private:
  enum class State { kNew, kExecuting, kFinished };

  std::function<void()> block_;
  std::atomic<bool> cancelled_{false};
  std::atomic<State> state_{State::kNew};
  Ref<NSMutableDictionary> dictionary_;  // made on first use
  std::string name_;
};
