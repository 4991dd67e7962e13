/*
 * Keeps one mode's timers in a heap and its sources in a shared list. Stale entries stay in the
 * heap until they reach the head or a compaction removes them, and stale_ counts them so that
 * hasTimers needs no scan. nextDeadline and popDue both clear the stale head first, so the front
 * they read is live. Source changes replace the whole list instead of editing it.
 */
#include "platform/foundation/RunLoopMode.h"

#include <algorithm>

void RunLoopMode::enqueueTimer(const Ref<NSTimer>& timer) {
  // Deadline and sequence are copied, so the heap order holds when the timer changes later; a
  // differing sequence then marks the entry stale.
  queue_.push_back({timer->deadline(), timer->sequence_, timer});
  std::push_heap(queue_.begin(), queue_.end(), later);
}

void RunLoopMode::noteStaleTimer() {
  ++stale_;
  compactIfMostlyStale();
}

NSTimeInterval RunLoopMode::nextDeadline() {
  dropStaleHead();
  return queue_.empty() ? std::numeric_limits<NSTimeInterval>::infinity() : queue_.front().deadline;
}

Ref<NSTimer> RunLoopMode::popDue(NSTimeInterval now, uint64_t sequenceLimit) {
  dropStaleHead();
  if (queue_.empty()) return nullptr;
  const Entry& head = queue_.front();
  // A timer with sequence 7 is held back when the limit is 7, even if it is due.
  if (head.deadline > now || head.sequence >= sequenceLimit) return nullptr;
  // pop_heap moves the head to the back, so head no longer names the same entry after this.
  std::pop_heap(queue_.begin(), queue_.end(), later);
  Ref<NSTimer> timer = std::move(queue_.back().timer);
  queue_.pop_back();
  return timer;
}

void RunLoopMode::dropStaleHead() {
  while (!queue_.empty() && !isLive(queue_.front())) {
    std::pop_heap(queue_.begin(), queue_.end(), later);
    queue_.pop_back();
    --stale_;
  }
}

void RunLoopMode::compactIfMostlyStale() {
  // With 64 stale entries, a queue of 128 is compacted and one of 129 is not.
  if (stale_ < 64 || size_t(stale_) * 2 < queue_.size()) return;
  std::erase_if(queue_, [](const Entry& entry) { return !isLive(entry); });
  // Erasing from the middle breaks the heap order, so it is rebuilt.
  std::make_heap(queue_.begin(), queue_.end(), later);
  stale_ = 0;
}

bool RunLoopMode::containsSource(const FileDescriptorSource* source) const {
  return std::any_of(sources_->begin(), sources_->end(),
                     [&](const Ref<FileDescriptorSource>& each) { return each.get() == source; });
}

void RunLoopMode::addSource(const Ref<FileDescriptorSource>& source) {
  if (containsSource(source.get())) return;
  // Snapshots handed out by sources() share the old list, so the change goes into a copy.
  auto next = std::make_shared<Sources>(*sources_);
  next->push_back(source);
  sources_ = std::move(next);
}

void RunLoopMode::removeSource(const FileDescriptorSource* source) {
  if (!containsSource(source)) return;
  auto next = std::make_shared<Sources>(*sources_);
  std::erase_if(*next, [&](const Ref<FileDescriptorSource>& each) { return each.get() == source; });
  sources_ = std::move(next);
}
