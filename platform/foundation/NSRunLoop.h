#pragma once
// One run loop per thread: timers, file-descriptor sources and work posted from any thread,
// grouped in modes.
//
// Sections: the loops of threads; timers and sources (called on the loop's own thread); work
// from other threads; running.
//
// Dates are wall dates in seconds since the reference date, as NSDate holds them
// (`date->timeIntervalSinceReferenceDate()`).
//
// Each pass of a run runs posted work, fires due timers in due order (ties in the order they were
// scheduled), then waits for a source, a post or the next deadline, and finally drains the
// autorelease pool of the pass. On a virtual clock the main thread's loop jumps to the next
// deadline instead of sleeping; loops of other threads wait until the clock has been moved.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileDescriptorSource.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/PerformRequestTable.h"

class RunLoopMode;

inline constexpr std::string_view NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
// Not a mode one runs in: what is added for it is in every mode of the common set (default first).
inline constexpr std::string_view NSRunLoopCommonModes = "kCFRunLoopCommonModes";

class NSRunLoop : public NSObject {
 public:
  ~NSRunLoop() override;

  // ---- the loops of threads
  static Ref<NSRunLoop> currentRunLoop();
  static Ref<NSRunLoop> mainRunLoop();
  // Drops the main loop with everything scheduled on it; the next use makes a fresh one.
  static void resetMainRunLoop();

  // ---- timers and sources
  void addTimerForMode(const Ref<NSTimer>& timer, std::string_view mode);
  void addSourceForMode(const Ref<FileDescriptorSource>& source, std::string_view mode);
  void removeSourceForMode(FileDescriptorSource* source, std::string_view mode);
  // Puts `mode` in the common set: it gets everything scheduled for the common modes.
  void addCommonMode(std::string_view mode);
  // Delayed calls of this loop, kept for cancelling by target, selector and argument.
  PerformRequestTable& performRequests() { return performRequests_; }

  // ---- work from any thread
  // Runs `block` on the loop's thread in one of `modes` at the start of a pass; with
  // `waitUntilDone` the caller waits for it (on the loop's own thread it runs at once).
  void performInModesBlock(std::vector<std::string> modes, std::function<void()> block,
                           bool waitUntilDone = false);
  void performBlock(std::function<void()> block);  // common modes
  void wakeUp();
  // Ends the current run of the loop, and `run` and `runUntilDate` with it; when the loop is not
  // running, its next run ends after one pass.
  void stop();

  // ---- running
  // Runs until a source or posted block has been handled or the limit date has come; timers
  // fire meanwhile. NO at once when the mode holds nothing at all.
  bool runModeBeforeDate(std::string_view mode, NSTimeInterval limitDate);
  void runUntilDate(NSTimeInterval date);
  // Runs the default mode while it holds anything, until `stop`.
  void run();
  // `runUntilDate` on the clock's monotonic timeline, exact with a virtual clock. Both run at
  // least one pass.
  void runUntilInstant(NSTimeInterval instant);
  // The mode of the innermost run, empty while not running.
  const std::string& currentMode() const;

 private:
  friend class NSTimer;
  friend class FileDescriptorSource;
  struct PostedWork;
  struct Completion;

  explicit NSRunLoop(bool isMain);
  bool isLoopThread() const;

  RunLoopMode& mode(std::string_view name);
  bool isCommonMode(std::string_view name) const;
  void addTimerToMode(const Ref<NSTimer>& timer, RunLoopMode& mode);
  void enqueueTimer(NSTimer* timer);       // a new deadline for a scheduled timer, old entries stale
  void forgetTimer(NSTimer* timer);        // an invalidated timer
  void removeSourceFromAllModes(FileDescriptorSource* source);
  void dropSourceIfUnscheduled(FileDescriptorSource* source);

  enum class RunResult { kNothingToRun, kRan, kStopped };
  RunResult runModeUntil(RunLoopMode& mode, NSTimeInterval limit);
  bool holdsWork(RunLoopMode& mode);
  bool runPostedWork(const std::string& mode);
  void fireDueTimers(RunLoopMode& mode, NSTimeInterval now);
  bool waitForInput(RunLoopMode& mode, Clock& clock, NSTimeInterval deadline);

  const bool isMain_;
  const std::thread::id thread_;
  int wakeFd_ = -1;
  std::map<std::string, std::unique_ptr<RunLoopMode>, std::less<>> modes_;
  std::vector<RunLoopMode*> commonModes_;
  std::unordered_set<Ref<NSTimer>> commonTimers_;
  std::vector<Ref<FileDescriptorSource>> commonSources_;
  uint64_t nextSequence_ = 1;
  const std::string* currentMode_ = nullptr;  // the name held by the running mode
  std::atomic<bool> stopRequested_{false};
  PerformRequestTable performRequests_;

  std::mutex postedMutex_;
  std::deque<PostedWork> posted_;
  std::atomic<size_t> postedCount_{0};
};
