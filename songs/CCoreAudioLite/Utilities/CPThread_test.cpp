/*
 * Exercises CPThread on real threads, with promises and futures fixing the moments at which the
 * two sides look at each other. The routine look() announces that it was entered, optionally waits
 * for permission, then records what it sees of itself for the test to compare. Further routines
 * spin until cancelled or block until released, which makes the effects of destruction and
 * autoDelete observable. The parameters live on the test's stack, so a test waits for a sign from
 * the routine before it returns.
 */
#include "songs/CCoreAudioLite/Utilities/CPThread.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/audio/ThreadScheduling.h"

namespace {

int32_t basePriorityOfThisThread() { return CPThread::getScheduledPriorityKind(currentThreadID(), 0); }

// What a routine saw of itself, handed back through a promise.
struct Sighting {
  void* parameter = nullptr;
  bool isCurrentThread = false;
  bool samePthread = false;
  bool onAnotherThread = false;
  int32_t basePriority = 0;
  int32_t currentPriority = 0;
};

struct Errand {
  // The errand's address goes into the CPThread constructor, so this pointer can be filled in only
  // afterwards, and it must be set before start().
  CPThread* thread = nullptr;
  std::thread::id creator;
  std::promise<Sighting> seen;
  std::promise<void> entered;
  std::shared_future<void> go;  // when valid, the routine waits for it before it looks
};

void* look(void* raw) {
  auto* errand = static_cast<Errand*>(raw);
  // By now entry() has applied the stored settings and released the mutex, so a test that waited
  // for this may read schedulingStatus().
  errand->entered.set_value();
  if (errand->go.valid()) errand->go.wait();
  Sighting sighting;
  sighting.parameter = raw;
  sighting.isCurrentThread = errand->thread->isCurrentThread();
  sighting.samePthread = pthread_equal(errand->thread->pthread(), pthread_self());
  sighting.onAnotherThread = std::this_thread::get_id() != errand->creator;
  // Asked of the system rather than of the CPThread, so the numbers show what took effect and not
  // what was requested.
  sighting.basePriority = CPThread::getScheduledPriorityKind(currentThreadID(), 0);
  sighting.currentPriority = CPThread::getScheduledPriorityKind(currentThreadID(), 1);
  errand->seen.set_value(sighting);
  return nullptr;
}

TEST(CPThread, RunsTheRoutineWithItsParameterOnAThreadOfItsOwn) {
  Errand errand;
  errand.creator = std::this_thread::get_id();
  // Asking for the creator's own base priority makes the offset 0, so the scheduling stays out of
  // this test's way.
  const auto thread = makeRef<CPThread>(&look, &errand, basePriorityOfThisThread(), false, false);
  errand.thread = thread.get();
  EXPECT_FALSE(thread->isRunning());
  EXPECT_EQ(thread->creatorBasePriority(), basePriorityOfThisThread());
  ASSERT_EQ(thread->start(), 0);
  // Holds even if the routine has already returned, since the flag behind it stays set after
  // creation.
  EXPECT_TRUE(thread->isRunning());
  const Sighting seen = errand.seen.get_future().get();
  EXPECT_EQ(seen.parameter, &errand);
  EXPECT_TRUE(seen.isCurrentThread);
  EXPECT_TRUE(seen.samePthread);
  EXPECT_TRUE(seen.onAnotherThread);
  EXPECT_FALSE(thread->isCurrentThread());
  // If look() ran a second time, setting the entered promise again would throw.
  EXPECT_EQ(thread->start(), 0) << "a second start starts nothing";
}

// Lowering needs no privileges, so these settings always take.
TEST(CPThread, SettingsApplyAtEntryAndAtOnceWhileItRuns) {
  const int32_t base = basePriorityOfThisThread();
  Errand errand;
  errand.creator = std::this_thread::get_id();
  std::promise<void> go;
  errand.go = go.get_future().share();
  // The base + 10 given here is replaced before start(), so it is never applied. Entry applies
  // (base - 3) - base = -3, and the later change applies -6.
  const auto thread = makeRef<CPThread>(&look, &errand, base + 10, false, false);
  errand.thread = thread.get();
  thread->setPriorityFixed(base - 3, false);  // before the thread exists: stored
  EXPECT_EQ(thread->priority(), base - 3);
  ASSERT_EQ(thread->start(), 0);
  errand.entered.get_future().wait();
  EXPECT_EQ(thread->schedulingStatus(), kAudioStatusOK);
  thread->setPriorityFixed(base - 6, false);  // while it runs: applied at once
  EXPECT_EQ(thread->schedulingStatus(), kAudioStatusOK);
  // Released only after the second setting, so look() reads the final priority and not the one
  // from entry.
  go.set_value();
  const Sighting seen = errand.seen.get_future().get();
  EXPECT_EQ(seen.basePriority, base - 6);
  EXPECT_EQ(seen.currentPriority, base - 6);
  EXPECT_EQ(basePriorityOfThisThread(), base) << "the creating thread keeps its own";
}

TEST(CPThread, TimeConstraintsReplaceThePriorityAndReportTheirOutcome) {
  Errand errand;
  errand.creator = std::this_thread::get_id();
  std::promise<void> go;
  errand.go = go.get_future().share();
  const auto thread = makeRef<CPThread>(&look, &errand, basePriorityOfThisThread(), false, false);
  errand.thread = thread.get();
  // A computation of 0 is stored without complaint; the refusal shows up in the status once
  // entry() applies it, and the routine runs all the same.
  thread->setTimeConstraintsComputationConstraintPreemptible(1000, 0, 800, true);
  EXPECT_TRUE(thread->timeConstraintsSet());
  ASSERT_EQ(thread->start(), 0);
  errand.entered.get_future().wait();
  EXPECT_EQ(thread->schedulingStatus(), kAudioStatusParameter) << "no computation is no constraint";
  thread->setTimeConstraintsComputationConstraintPreemptible(1000, 500, 800, true);
  const AudioStatus constrained = thread->schedulingStatus();
  // Whether the constraint is granted depends on the system the test runs on, so both outcomes
  // pass.
  EXPECT_TRUE(constrained == kAudioStatusOK || constrained == kAudioStatusNotWritable) << constrained;
  // Going back to a priority clears the time constraints. Only the stored settings are checked,
  // not whether the system accepted them.
  thread->setPriorityFixed(basePriorityOfThisThread(), true);
  EXPECT_FALSE(thread->timeConstraintsSet());
  EXPECT_TRUE(thread->fixedPriority());
  go.set_value();
  // look() uses the errand on this stack, so the test must not return before it has reported.
  errand.seen.get_future().wait();
}

// Uses the static query and its parameter alone, because the CPThread object may be gone while
// this still runs.
void* waitForCancellation(void* raw) {
  while (!CPThread::isCurrentThreadCancelled()) std::this_thread::yield();
  static_cast<std::promise<void>*>(raw)->set_value();
  return nullptr;
}

TEST(CPThread, DestructionCancelsTheThread) {
  std::promise<void> ended;
  auto thread = makeRef<CPThread>(&waitForCancellation, &ended, basePriorityOfThisThread(), false, false);
  ASSERT_EQ(thread->start(), 0);
  EXPECT_FALSE(CPThread::isCurrentThreadCancelled()) << "only the routine's own thread is asked";
  // Drops the one reference, so the destructor raises the flag; the detached thread keeps its own
  // hold on the State and can still read it.
  thread = nullptr;
  ended.get_future().wait();
}

// Tells when, and on which thread, it goes.
class WatchedThread : public CPThread {
 public:
  using CPThread::CPThread;
  // A destructor body runs before the members are destroyed, so the promise can still be fulfilled
  // here.
  ~WatchedThread() override { gone.set_value(std::this_thread::get_id()); }
  std::promise<std::thread::id> gone;
};

void* waitUntilReleased(void* raw) {
  static_cast<std::shared_future<void>*>(raw)->wait();
  return nullptr;
}

TEST(CPThread, AutoDeleteKeepsTheObjectUntilTheRoutineEnds) {
  std::promise<void> released;
  std::shared_future<void> whenReleased = released.get_future().share();
  std::future<std::thread::id> gone;
  {
    auto thread = makeRef<WatchedThread>(&waitUntilReleased, &whenReleased, basePriorityOfThisThread(), false, true);
    // Taken while the test still owns the object; the future's shared state outlives the promise
    // inside it.
    gone = thread->gone.get_future();
    ASSERT_EQ(thread->start(), 0);
  }
  released.set_value();  // the last outside reference went before the routine could end
  EXPECT_NE(gone.get(), std::this_thread::get_id()) << "released by its own thread, after the routine";
}

}  // namespace
