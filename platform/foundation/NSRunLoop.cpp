/*
 * Runs timers, descriptor sources and blocks posted by other threads, one loop per thread and one
 * shared main loop. A pass runs posted work, fires due timers, then polls the sources until the
 * next deadline; an eventfd in the same poll lets other threads interrupt it. Modes, timers and
 * sources are kept without a lock and belong to the loop's thread, whereas the posted queue has a
 * mutex and the stop flag is atomic. Under a virtual clock the main loop advances time itself
 * instead of sleeping.
 */
#include "platform/foundation/NSRunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>

#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/RunLoopMode.h"
#include "platform/foundation/VirtualClock.h"

// ---- posted work ------------------------------------------------------------------------------

struct NSRunLoop::Completion {
  // The flag is set and tested under the mutex, so a signal that comes before the wait is not
  // lost, and the predicate sends a spurious wake back to waiting.
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;

  void signal() {
    std::lock_guard<std::mutex> guard(mutex);
    done = true;
    doneChanged.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
  }
};

struct NSRunLoop::PostedWork {
  std::vector<std::string> modes;
  std::function<void()> block;
  std::shared_ptr<Completion> completion;  // set when the poster waits
};

namespace {

// Infinity compares later than every finite instant, and pollFor turns it into a wait without a
// timeout.
constexpr NSTimeInterval kNever = std::numeric_limits<NSTimeInterval>::infinity();

struct MainLoopHolder {
  std::mutex mutex;
  Ref<NSRunLoop> loop;
};

// Never destroyed: threads that end after main returns may still post to the main loop.
MainLoopHolder& mainLoopHolder() {
  static auto* holder = new MainLoopHolder;
  return *holder;
}

thread_local Ref<NSRunLoop> threadLoop;

// Keeps a waiting loop told about the moves and releases of a virtual clock.
class ClockListening {
 public:
  // The listener holds a plain pointer to the loop, so the loop must outlive this object; the
  // destructor removes the listener again.
  ClockListening(VirtualClock& clock, NSRunLoop* loop)
      : clock_(clock), token_(clock.addListener([loop] { loop->wakeUp(); })) {}
  ~ClockListening() { clock_.removeListener(token_); }

 private:
  VirtualClock& clock_;
  uint64_t token_;
};

int pollFor(std::vector<pollfd>& fds, NSTimeInterval seconds) {
  timespec timeout{};
  timespec* limit = nullptr;
  // A finite wait is split into whole seconds and nanoseconds: 1.25 becomes 1 and 250000000.
  // Negative waits become zero, and seconds are capped at 1e9 so that the cast to time_t cannot
  // overflow. For infinity, limit stays null and ppoll waits until something happens.
  if (std::isfinite(seconds)) {
    seconds = std::max(seconds, 0.0);
    double whole = 0;
    double fraction = std::modf(seconds, &whole);
    timeout = {static_cast<time_t>(std::min(whole, 1e9)), static_cast<long>(fraction * 1e9)};
    limit = &timeout;
  }
  int ready = ppoll(fds.data(), fds.size(), limit, nullptr);
  return ready < 0 ? 0 : ready;  // an interrupted wait is just an early wake
}

unsigned eventsOf(short revents, unsigned interest) {
  unsigned events = 0;
  // A hang-up counts as readable, so that a reader gets to see the end of the stream. Errors are
  // passed on below whatever the interest, because poll reports them unasked.
  if ((revents & (POLLIN | POLLHUP)) && (interest & FileDescriptorSource::kReadable)) events |= FileDescriptorSource::kReadable;
  if ((revents & POLLOUT) && (interest & FileDescriptorSource::kWritable)) events |= FileDescriptorSource::kWritable;
  if (revents & (POLLERR | POLLNVAL)) events |= FileDescriptorSource::kError;
  return events;
}

bool contains(const std::vector<std::string>& modes, std::string_view mode) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

}  // namespace

// ---- the loops of threads ---------------------------------------------------------------------

NSRunLoop::NSRunLoop(bool isMain)
    : isMain_(isMain), thread_(std::this_thread::get_id()), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // Stores a plain pointer, which stays valid as modes_ grows because each mode is a heap object
  // of its own.
  commonModes_.push_back(&mode(NSDefaultRunLoopMode));
}

NSRunLoop::~NSRunLoop() {
  performRequests_.cancelAll();
  for (auto& [name, mode] : modes_) {
    // The timer is cut off from the loop and its modes before it is invalidated, so that
    // invalidation finds no link back to a loop that is being destroyed.
    mode->drainTimers([](NSTimer* timer) {
      timer->loop_ = nullptr;
      timer->modes_.clear();
      timer->invalidate();
    });
    for (const auto& source : *mode->sources()) source->loop_ = nullptr;
  }
  commonTimers_.clear();
  commonSources_.clear();
  // Nobody will run what is still posted: let waiting posters go.
  std::lock_guard<std::mutex> guard(postedMutex_);
  for (PostedWork& work : posted_) {
    if (work.completion) work.completion->signal();
  }
  if (wakeFd_ >= 0) close(wakeFd_);
}

Ref<NSRunLoop> NSRunLoop::currentRunLoop() {
  if (NSThread::isMainThread()) return mainRunLoop();
  if (!threadLoop) threadLoop = Ref<NSRunLoop>(new NSRunLoop(false));
  return threadLoop;
}

Ref<NSRunLoop> NSRunLoop::mainRunLoop() {
  MainLoopHolder& holder = mainLoopHolder();
  std::lock_guard<std::mutex> guard(holder.mutex);
  if (!holder.loop) holder.loop = Ref<NSRunLoop>(new NSRunLoop(true));
  return holder.loop;
}

void NSRunLoop::resetMainRunLoop() {
  // Declared outside the block so that the old loop is released after the mutex. Its destructor
  // invalidates timers, and a call to mainRunLoop from there would otherwise lock the same mutex
  // twice.
  Ref<NSRunLoop> old;
  {
    MainLoopHolder& holder = mainLoopHolder();
    std::lock_guard<std::mutex> guard(holder.mutex);
    old = std::move(holder.loop);
    holder.loop = nullptr;
  }
}

bool NSRunLoop::isLoopThread() const {
  // The main loop can be created by whichever thread asks first, so its recorded thread id may be
  // another's; it asks for the main thread instead.
  return isMain_ ? NSThread::isMainThread() : std::this_thread::get_id() == thread_;
}

// ---- timers and sources -----------------------------------------------------------------------

RunLoopMode& NSRunLoop::mode(std::string_view name) {
  auto found = modes_.find(name);
  if (found != modes_.end()) return *found->second;
  auto mode = std::make_unique<RunLoopMode>(std::string(name));
  // The reference is taken before the pointer moves into the map; it stays good because the mode
  // itself does not move.
  RunLoopMode& made = *mode;
  modes_.emplace(std::string(name), std::move(mode));
  return made;
}

bool NSRunLoop::isCommonMode(std::string_view name) const {
  return std::any_of(commonModes_.begin(), commonModes_.end(),
                     [&](const RunLoopMode* mode) { return mode->name() == name; });
}

void NSRunLoop::addTimerForMode(const Ref<NSTimer>& timer, std::string_view modeName) {
  // A timer belongs to one loop at a time: one that is null, invalid or held by another loop is
  // ignored. Adding it to further modes of the same loop is fine.
  if (!timer || !timer->isValid() || (timer->loop_ && timer->loop_ != this)) return;
  timer->loop_ = this;
  if (modeName == NSRunLoopCommonModes) {
    // Remembered apart from the modes so that a mode made common later receives the timer too.
    commonTimers_.insert(timer);
    for (RunLoopMode* common : commonModes_) addTimerToMode(timer, *common);
  } else {
    addTimerToMode(timer, mode(modeName));
  }
}

void NSRunLoop::addTimerToMode(const Ref<NSTimer>& timer, RunLoopMode& mode) {
  auto& modes = timer->modes_;
  if (std::find(modes.begin(), modes.end(), &mode) != modes.end()) return;
  // One sequence number serves the timer in all its modes, so only the first mode assigns it. A
  // new number for the second mode would make the entry already queued in the first look stale.
  if (modes.empty()) timer->sequence_ = nextSequence_++;
  modes.push_back(&mode);
  mode.enqueueTimer(timer);
}

void NSRunLoop::enqueueTimer(NSTimer* timer) {
  // A new sequence first, so that the entries about to be counted stale are stale already when
  // counting them compacts a queue.
  timer->sequence_ = nextSequence_++;
  timer->markStale();
  Ref<NSTimer> ref(timer);
  for (RunLoopMode* mode : timer->modes_) mode->enqueueTimer(ref);
}

void NSRunLoop::forgetTimer(NSTimer* timer) {
  // Cleared before the erase, since dropping the set's reference may destroy the timer.
  timer->loop_ = nullptr;
  commonTimers_.erase(Ref<NSTimer>(timer));
}

void NSRunLoop::addSourceForMode(const Ref<FileDescriptorSource>& source, std::string_view modeName) {
  if (!source || !source->isValid() || (source->loop_ && source->loop_ != this)) return;
  source->loop_ = this;
  if (modeName == NSRunLoopCommonModes) {
    if (std::find(commonSources_.begin(), commonSources_.end(), source) == commonSources_.end()) {
      commonSources_.push_back(source);
    }
    for (RunLoopMode* common : commonModes_) common->addSource(source);
  } else {
    mode(modeName).addSource(source);
  }
}

void NSRunLoop::removeSourceForMode(FileDescriptorSource* source, std::string_view modeName) {
  if (!source || source->loop_ != this) return;
  // Holds the source while the lists let go of it, because dropSourceIfUnscheduled still uses it
  // afterwards.
  Ref<FileDescriptorSource> keep(source);
  if (modeName == NSRunLoopCommonModes) {
    std::erase_if(commonSources_, [&](const auto& each) { return each.get() == source; });
    for (RunLoopMode* common : commonModes_) common->removeSource(source);
  } else {
    mode(modeName).removeSource(source);
  }
  dropSourceIfUnscheduled(source);
}

void NSRunLoop::removeSourceFromAllModes(FileDescriptorSource* source) {
  Ref<FileDescriptorSource> keep(source);
  std::erase_if(commonSources_, [&](const auto& each) { return each.get() == source; });
  for (auto& [name, mode] : modes_) mode->removeSource(source);
  source->loop_ = nullptr;
}

void NSRunLoop::dropSourceIfUnscheduled(FileDescriptorSource* source) {
  // The source may still be in another mode, so it stays tied to this loop until no mode contains
  // it; only then can another loop take it.
  bool scheduled = std::any_of(modes_.begin(), modes_.end(),
                               [&](const auto& entry) { return entry.second->containsSource(source); });
  if (!scheduled) source->loop_ = nullptr;
}

void NSRunLoop::addCommonMode(std::string_view modeName) {
  if (modeName == NSRunLoopCommonModes || isCommonMode(modeName)) return;
  RunLoopMode& added = mode(modeName);
  commonModes_.push_back(&added);
  // What was added for the common modes earlier joins the new one now, and addTimerToMode skips a
  // timer that is already there.
  for (const Ref<NSTimer>& timer : commonTimers_) addTimerToMode(timer, added);
  for (const auto& source : commonSources_) added.addSource(source);
}

// ---- work from other threads ------------------------------------------------------------------

void NSRunLoop::performInModesBlock(std::vector<std::string> modes, std::function<void()> block,
                                    bool waitUntilDone) {
  // On the loop's own thread, queueing and then waiting would block the one thread able to run the
  // block, so it runs at once, whatever the modes.
  if (waitUntilDone && isLoopThread()) {
    block();
    return;
  }
  auto completion = waitUntilDone ? std::make_shared<Completion>() : nullptr;
  {
    std::lock_guard<std::mutex> guard(postedMutex_);
    posted_.push_back({std::move(modes), std::move(block), completion});
    // Stored while the mutex is held, so the count matches the queue; readers can then test for
    // zero without locking.
    postedCount_.store(posted_.size(), std::memory_order_release);
  }
  wakeUp();
  if (completion) completion->wait();
}

void NSRunLoop::performBlock(std::function<void()> block) {
  performInModesBlock({std::string(NSRunLoopCommonModes)}, std::move(block));
}

void NSRunLoop::wakeUp() {
  uint64_t one = 1;
  // The eventfd keeps its count until read, so a wake sent before the loop polls still ends that
  // poll. The result can be ignored when the counter is full, as the descriptor is then readable
  // already.
  [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
}

void NSRunLoop::stop() {
  // The request stays set until a run consumes it, so a stop made while the loop is idle ends a
  // later run.
  stopRequested_.store(true, std::memory_order_release);
  wakeUp();
}

bool NSRunLoop::runPostedWork(const std::string& modeName) {
  if (postedCount_.load(std::memory_order_acquire) == 0) return false;
  bool common = isCommonMode(modeName);
  std::vector<PostedWork> runnable;
  {
    // Matching work is moved out in posting order and run after the lock is released, so a block
    // may post more work or run the loop again without a deadlock. What it posts waits for a later
    // pass.
    std::lock_guard<std::mutex> guard(postedMutex_);
    auto eligible = [&](const PostedWork& work) {
      return contains(work.modes, modeName) || (common && contains(work.modes, NSRunLoopCommonModes));
    };
    for (auto it = posted_.begin(); it != posted_.end();) {
      if (eligible(*it)) {
        runnable.push_back(std::move(*it));
        it = posted_.erase(it);
      } else {
        ++it;
      }
    }
    postedCount_.store(posted_.size(), std::memory_order_release);
  }
  for (PostedWork& work : runnable) {
    work.block();
    // Signalled after the block returns, so the waiting poster sees its effects.
    if (work.completion) work.completion->signal();
  }
  return !runnable.empty();
}

// ---- running ----------------------------------------------------------------------------------

bool NSRunLoop::runModeBeforeDate(std::string_view modeName, NSTimeInterval limitDate) {
  if (modeName == NSRunLoopCommonModes) return false;
  // True means that the mode had something to run, even if the limit passed or a stop ended it.
  return runModeUntil(mode(modeName), Clock::shared()->monotonicForDate(limitDate)) != RunResult::kNothingToRun;
}

void NSRunLoop::runUntilDate(NSTimeInterval date) { runUntilInstant(Clock::shared()->monotonicForDate(date)); }

void NSRunLoop::runUntilInstant(NSTimeInterval instant) {
  Ref<NSRunLoop> self(this);
  Ref<Clock> clock = Clock::shared();
  RunLoopMode& defaultMode = mode(NSDefaultRunLoopMode);
  // At least one pass, so that what is due already runs even when the instant has passed.
  do {
    // Each call returns after one round of input, so this repeats until the instant; a stop, or a
    // mode with nothing left in it, ends it early.
    if (runModeUntil(defaultMode, instant) != RunResult::kRan) return;
  } while (clock->monotonic() < instant);
}

void NSRunLoop::run() { runUntilInstant(kNever); }

const std::string& NSRunLoop::currentMode() const {
  static const std::string kNotRunning;
  return currentMode_ ? *currentMode_ : kNotRunning;
}

bool NSRunLoop::holdsWork(RunLoopMode& mode) {
  if (mode.hasTimers() || mode.hasSources()) return true;
  if (postedCount_.load(std::memory_order_acquire) == 0) return false;
  bool common = isCommonMode(mode.name());
  std::lock_guard<std::mutex> guard(postedMutex_);
  return std::any_of(posted_.begin(), posted_.end(), [&](const PostedWork& work) {
    return contains(work.modes, mode.name()) || (common && contains(work.modes, NSRunLoopCommonModes));
  });
}

NSRunLoop::RunResult NSRunLoop::runModeUntil(RunLoopMode& mode, NSTimeInterval limit) {
  Ref<NSRunLoop> self(this);  // a callback may drop the last reference to the loop
  if (!holdsWork(mode)) return RunResult::kNothingToRun;
  Ref<Clock> clock = Clock::shared();
  // Runs can nest, so the outer mode's name is saved here and put back at the end.
  const std::string* outerMode = std::exchange(currentMode_, &mode.name());
  bool wasStopped = false;
  // The exchange consumes the request, and wasStopped remembers it for the result. Once it is
  // true, a further request is left for the next run.
  auto stopped = [&] { return wasStopped = wasStopped || stopRequested_.exchange(false, std::memory_order_acq_rel); };
  for (;;) {
    NSAutoreleasePool pool;
    // One reading per pass: a limit that passes after the timers fired still gets a pass that
    // fires what became due by then.
    NSTimeInterval now = clock->monotonic();
    bool handled = runPostedWork(mode.name());
    fireDueTimers(mode, now);
    // Posted work ends the run, but fired timers alone do not. When work was handled, the stop
    // flag is not looked at and stays set for the next run.
    if (handled || stopped()) break;
    bool lastPass = now >= limit;
    // With a limit of 10, a reading of 8 and a timer due at 9, the wait lasts until 9 and the next
    // pass fires it. On the last pass the deadline is now, so sources are still checked but
    // nothing waits.
    NSTimeInterval deadline = lastPass ? now : std::min(mode.nextDeadline(), limit);
    handled = waitForInput(mode, *clock, deadline);
    // Checked again because a callback or fired timer may have emptied the mode, and waiting on
    // would then serve nothing.
    if (handled || lastPass || stopped() || !holdsWork(mode)) break;
  }
  currentMode_ = outerMode;
  return wasStopped ? RunResult::kStopped : RunResult::kRan;
}

void NSRunLoop::fireDueTimers(RunLoopMode& mode, NSTimeInterval now) {
  // Timers scheduled while these fire wait for the next pass, so a zero delay means "next turn".
  uint64_t scheduledBefore = nextSequence_;
  while (Ref<NSTimer> timer = mode.popDue(now, scheduledBefore)) timer->fireFromRunLoop(now, &mode);
}

bool NSRunLoop::waitForInput(RunLoopMode& mode, Clock& clock, NSTimeInterval deadline) {
  // Holding the shared list keeps it alive while handlers add or remove sources, and its order
  // matches the descriptors built from it.
  std::shared_ptr<const RunLoopMode::Sources> sources = mode.sources();
  std::vector<pollfd> fds;
  fds.reserve(sources->size() + 1);
  fds.push_back({wakeFd_, POLLIN, 0});
  for (const auto& source : *sources) {
    unsigned interest = source->interest();
    short events = short(((interest & FileDescriptorSource::kReadable) ? POLLIN : 0) |
                         ((interest & FileDescriptorSource::kWritable) ? POLLOUT : 0));
    // poll ignores a descriptor of -1, so a source with no interest keeps its slot and the indexes
    // still line up.
    fds.push_back({events ? source->fileDescriptor() : -1, events, 0});
  }

  // Without sources, a look that must not wait needs no system call: posts are counted.
  bool nothingToLookAt = sources->empty() && postedCount_.load(std::memory_order_acquire) == 0;
  int ready = 0;
  if (!clock.isVirtual()) {
    NSTimeInterval timeout = deadline - clock.monotonic();
    if (timeout <= 0 && nothingToLookAt) return false;
    ready = pollFor(fds, timeout);
  } else {
    auto& virtualClock = static_cast<VirtualClock&>(clock);
    if (isMain_) {
      // Only the main loop moves virtual time, and only when nothing else can happen first.
      ready = nothingToLookAt ? 0 : pollFor(fds, 0);
      if (ready == 0 && deadline > virtualClock.monotonic()) {
        bool jump = false;
        {
          ClockListening listening(virtualClock, this);  // the last hold going wakes the wait
          // The hold is tested after the listener is in place; a release between a test and a
          // later registration would otherwise go unnoticed and the wait might not end. An
          // infinite deadline gives no instant to jump to, so that case waits as well.
          jump = !virtualClock.isHeld() && std::isfinite(deadline);
          if (!jump) ready = pollFor(fds, kNever);
        }
        if (jump) {
          // By now the listener is gone, so this move does not wake the loop itself. Returning
          // false sends runModeUntil into another pass, which reads the new time and fires the
          // timers now due.
          virtualClock.advanceTo(deadline);
          return false;
        }
      }
    } else {
      ClockListening listening(virtualClock, this);
      // Loops of other threads do not move virtual time; they sleep until the clock, a post or a
      // source wakes them, then compare the deadline again.
      ready = pollFor(fds, virtualClock.monotonic() >= deadline ? 0 : kNever);
    }
  }
  if (ready == 0) return false;

  if (fds[0].revents) {
    uint64_t count = 0;
    // One read resets the counter to zero, however many wakes were added up.
    [[maybe_unused]] ssize_t got = read(wakeFd_, &count, sizeof count);
  }
  bool handled = false;
  for (size_t i = 0; i < sources->size(); ++i) {
    const Ref<FileDescriptorSource>& source = (*sources)[i];
    unsigned events = eventsOf(fds[i + 1].revents, source->interest());
    // An earlier handler in this round may have invalidated this source or removed it from the
    // mode, so both are checked just before the call. Slot 0 is the wake descriptor, hence i + 1
    // above.
    if (!events || !source->isValid() || !mode.containsSource(source.get())) continue;
    source->handle(events);
    handled = true;
  }
  // A wake alone counts as not handled, so the caller goes round again and picks up the posted
  // work.
  return handled;
}
