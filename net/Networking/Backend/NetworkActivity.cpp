/*
 * Counts the remote calls in flight under one mutex and tells an installed handler when to show or
 * hide the indicator. Each callStarted needs its callEnded, or the indicator stays visible.
 */
#include "net/Networking/Backend/NetworkActivity.h"

#include <mutex>

namespace {

struct Activity {
  std::mutex mutex;
  NSInteger inFlight = 0;
  NetworkActivity::IndicatorHandler indicator;
};

Activity& activity() {
  static auto* shared = new Activity;  // live-play threads may end calls after main returns
  return *shared;
}

}  // namespace

void NetworkActivity::callStarted() {
  Activity& state = activity();
  NetworkActivity::IndicatorHandler indicator;
  {
    std::lock_guard<std::mutex> guard(state.mutex);
    ++state.inFlight;
    // Copied under the lock and called after it is released, so a handler that is showing may
    // itself ask for callsInFlight without a deadlock.
    indicator = state.indicator;
  }
  if (indicator) indicator(true);
}

void NetworkActivity::callEnded() {
  Activity& state = activity();
  std::lock_guard<std::mutex> guard(state.mutex);
  if (state.inFlight == 0) return;
  if (--state.inFlight == 0 && state.indicator) state.indicator(false);
}

NSInteger NetworkActivity::callsInFlight() {
  Activity& state = activity();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.inFlight;
}

void NetworkActivity::setIndicatorHandler(IndicatorHandler handler) {
  Activity& state = activity();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.indicator = std::move(handler);
}
