#pragma once
// What one run-loop mode holds: its timers in a queue ordered by due instant, then by the order
// in which they were scheduled, and its file-descriptor sources.
//
// A timer in several modes has one queue entry per mode; entries left behind by a fire in another
// mode, a new fire date or an invalidation go stale and are dropped lazily, and the queue is
// compacted when stale entries outnumber live ones.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileDescriptorSource.h"
#include "platform/foundation/NSTimer.h"

class RunLoopMode {
 public:
  using Sources = std::vector<Ref<FileDescriptorSource>>;

  explicit RunLoopMode(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // ---- timers
  void enqueueTimer(const Ref<NSTimer>& timer);
  void noteStaleTimer();
  bool hasTimers() const { return queue_.size() > size_t(stale_); }
  // Monotonic instant of the earliest live timer, infinity when there is none.
  NSTimeInterval nextDeadline();
  // The earliest live timer due at `now` and scheduled before `sequenceLimit`, or nil.
  Ref<NSTimer> popDue(NSTimeInterval now, uint64_t sequenceLimit);
  // Hands every queued timer to `visit` and empties the queue (the loop is going).
  template <class Visit>
  void drainTimers(Visit visit) {
    for (auto& entry : queue_) visit(entry.timer.get());
    queue_.clear();
    stale_ = 0;
  }

  // ---- file-descriptor sources
  bool hasSources() const { return !sources_->empty(); }
  bool containsSource(const FileDescriptorSource* source) const;
  void addSource(const Ref<FileDescriptorSource>& source);
  void removeSource(const FileDescriptorSource* source);
  // A snapshot that stays valid while callbacks add or remove sources.
  std::shared_ptr<const Sources> sources() const { return sources_; }

 private:
  struct Entry {
    NSTimeInterval deadline;
    uint64_t sequence;
    Ref<NSTimer> timer;
  };
  static bool later(const Entry& a, const Entry& b) {
    return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
  }
  static bool isLive(const Entry& entry) {
    return entry.timer->isValid() && entry.timer->sequence_ == entry.sequence;
  }
  void dropStaleHead();
  void compactIfMostlyStale();

  std::string name_;
  std::vector<Entry> queue_;  // a binary min-heap by (deadline, sequence)
  int64_t stale_ = 0;
  std::shared_ptr<const Sources> sources_ = std::make_shared<const Sources>();
};
