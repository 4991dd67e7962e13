/*
 * Keeps the pending timers of delayed calls grouped under the address of their target, which is
 * only a key and is not retained here. A request enters through add, and leaves either through
 * remove, which does not invalidate its timer, or through a cancel, which takes the matching
 * requests out of the map and then invalidates their timers. A target's entry is erased with its
 * last request, so an entry found in the map holds at least one.
 */
#include "platform/foundation/PerformRequestTable.h"

#include <algorithm>

#include "platform/foundation/NSTimer.h"

PerformRequestTable::PerformRequestTable() = default;
PerformRequestTable::~PerformRequestTable() { cancelAll(); }

void PerformRequestTable::add(const NSObject* target, Selector selector, id argument, Ref<NSTimer> timer) {
  byTarget_[target].push_back({selector, std::move(argument), std::move(timer)});
}

void PerformRequestTable::remove(const NSObject* target, const NSTimer* timer) {
  auto found = byTarget_.find(target);
  if (found == byTarget_.end()) return;
  std::erase_if(found->second, [&](const Request& request) { return request.timer.get() == timer; });
  if (found->second.empty()) byTarget_.erase(found);
}

// Invalidating lets go of targets and arguments, whose destructors may cancel again: the table
// is always updated before any timer is invalidated.
void PerformRequestTable::cancel(const NSObject* target) {
  auto found = byTarget_.find(target);
  if (found == byTarget_.end()) return;
  std::vector<Request> cancelled = std::move(found->second);
  byTarget_.erase(found);
  invalidate(cancelled);
}

void PerformRequestTable::cancel(const NSObject* target, Selector selector, const NSObject* argument) {
  auto found = byTarget_.find(target);
  if (found == byTarget_.end()) return;
  auto matches = [&](const Request& request) {
    if (request.selector != selector) return false;
    // A null argument matches only a null one, and isEqual is called only when both exist.
    if (!request.argument || !argument) return request.argument.get() == argument;
    return request.argument->isEqual(argument);
  };
  std::vector<Request> cancelled;
  auto& requests = found->second;
  auto kept = std::stable_partition(requests.begin(), requests.end(), [&](const Request& r) { return !matches(r); });
  std::move(kept, requests.end(), std::back_inserter(cancelled));
  requests.erase(kept, requests.end());
  if (requests.empty()) byTarget_.erase(found);
  invalidate(cancelled);
}

void PerformRequestTable::cancelAll() {
  auto all = std::move(byTarget_);
  // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly before
  // invalidating can reach this table again.
  byTarget_.clear();
  for (auto& entry : all) invalidate(entry.second);
}

void PerformRequestTable::invalidate(std::vector<Request>& requests) {
  for (Request& request : requests) request.timer->invalidate();
}
