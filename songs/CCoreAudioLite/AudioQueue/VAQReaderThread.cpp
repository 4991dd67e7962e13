#include "songs/CCoreAudioLite/AudioQueue/VAQReaderThread.h"

#include <condition_variable>
#include <mutex>

namespace {
constexpr int32_t kReaderPriority = 63;
constexpr NSTimeInterval kKeepAliveInterval = 10000;
constexpr NSTimeInterval kRunSlice = 0.5;
}  // namespace

struct VAQReaderThread::State {
  std::mutex mutex;  // guards runLoop, published once by the thread
  std::condition_variable published;
  Ref<NSRunLoop> runLoop;
  std::shared_ptr<State> handOver;  // the thread's reference, taken at its entry
};

VAQReaderThread::VAQReaderThread() : state_(std::make_shared<State>()) {
  state_->handOver = state_;
  thread_ = makeRef<CPThread>(&VAQReaderThread::entry, state_.get(), kReaderPriority, false, false);
  if (thread_->start() != 0) {
    state_->handOver = nullptr;
    return;
  }
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->published.wait(lock, [&] { return bool(state_->runLoop); });
}

VAQReaderThread::~VAQReaderThread() {
  thread_ = nullptr;  // cancels
  // A posted block ends the thread's current slice, so it sees the cancellation now.
  if (Ref<NSRunLoop> loop = runloop()) loop->performBlock([] {});
}

Ref<NSRunLoop> VAQReaderThread::runloop() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->runLoop;
}

void* VAQReaderThread::entry(void* raw) {
  std::shared_ptr<State> state;
  Ref<NSRunLoop> loop = NSRunLoop::currentRunLoop();
  {
    std::lock_guard<std::mutex> lock(static_cast<State*>(raw)->mutex);
    state = std::move(static_cast<State*>(raw)->handOver);
    state->runLoop = loop;
  }
  state->published.notify_all();
  // The timer never does anything: it keeps the loop from running dry.
  Ref<NSTimer> keepAlive = NSTimer::timerWithTimeIntervalRepeatsBlock(kKeepAliveInterval, true, [](NSTimer*) {});
  loop->addTimerForMode(keepAlive, NSDefaultRunLoopMode);
  while (!CPThread::isCurrentThreadCancelled())
    loop->runModeBeforeDate(NSDefaultRunLoopMode, Clock::shared()->now() + kRunSlice);
  keepAlive->invalidate();
  return nullptr;
}
