/*
 * Checks which delayed calls survive a cancel, and how long a request keeps its target alive. The
 * parameterised fixture schedules the same five requests for each case, cancels some, runs virtual
 * time past their delay and compares the log of what ran. The separate tests cover ownership,
 * cancelling from a destructor, and the cancel-then-reschedule pattern. A VirtualTimeScope drives
 * the loop in each test, so requests run only inside runFor.
 */
#include "platform/foundation/NSDelayedPerforming.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/VirtualTimeScope.h"

namespace {

// Stands in for a value argument: equal by content, as cancelling compares arguments.
struct Value : NSObject {
  explicit Value(int number) : number(number) {}
  // The cast yields null for nil or for another type, so those compare unequal instead of failing.
  bool isEqual(const NSObject* other) const override {
    auto* value = dynamic_cast<const Value*>(other);
    return value && value->number == number;
  }
  int number;
};

struct Target : NSObject {
  explicit Target(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  std::vector<std::string>* log;
  std::string name;
};

// A plain description of one call, so the table below can be built before any target exists.
struct Request {
  int target;  // index into the fixture's targets
  const char* selector;
  int argument;  // 0: nil
};

// The mix makes each part of the match count: the same selector with arguments 1, 2 and nil,
// another selector with nil, and the first request again on the second target.
const Request kRequests[] = {
    {0, "save", 1}, {0, "save", 2}, {0, "load", 0}, {0, "save", 0}, {1, "save", 1},
};

struct CancelCase {
  const char* name;
  int target;
  const char* selector;  // nullptr: cancel everything of the target
  int argument;
  std::vector<std::string> expected;
  friend void PrintTo(const CancelCase& cancel, std::ostream* out) { *out << cancel.name; }
};

// Each case gets a new fixture, so no log entries or targets carry over from the one before.
class NSDelayedPerformingTest : public ::testing::TestWithParam<CancelCase> {
 protected:
  NSDelayedPerformingTest() {
    targets = {makeRef<Target>(&log, "A"), makeRef<Target>(&log, "B")};
  }
  // Makes a new Value at each call, so a request and a later cancel never share an argument object
  // and can match only through isEqual. 0 gives nil.
  static id argument(int number) { return number ? id(makeRef<Value>(number)) : id(); }
  void perform(const Request& request, NSTimeInterval delay) {
    Ref<Target> target = targets[request.target];
    // Built now and captured by value, since the request may be a temporary by the time the action
    // runs. {0, "save", 1} logs "A.save(1)".
    std::string entry = target->name + "." + request.selector + "(" + std::to_string(request.argument) + ")";
    NSDelayedPerforming::performAfterDelay(target, request.selector, argument(request.argument), delay,
                                           [this, entry] { log.push_back(entry); });
  }

  // Members are destroyed in reverse order, so the targets and the log go before the time scope
  // does.
  VirtualTimeScope time;
  std::vector<std::string> log;
  std::vector<Ref<Target>> targets;
};

TEST_P(NSDelayedPerformingTest, CancelsByTargetSelectorAndEqualArgument) {
  const CancelCase& cancel = GetParam();
  for (const Request& request : kRequests) perform(request, 0.5);
  id argument = NSDelayedPerformingTest::argument(cancel.argument);  // equal, not the same object
  if (cancel.selector) {
    NSDelayedPerforming::cancelPreviousPerformRequestsWithTargetSelectorObject(targets[cancel.target].get(),
                                                                               cancel.selector, argument.get());
  } else {
    NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(targets[cancel.target].get());
  }
  // Twice the 0.5 second delay, so each request that was not cancelled has run, in the order it
  // was made.
  time.runFor(1);
  EXPECT_EQ(log, cancel.expected);
}

// For SelectorAndEqualArgument, cancelling A, "save" and 1 drops just the first of the five
// requests: A.save(2) and A.save(0) differ in argument, A.load(0) in selector and B.save(1) in
// target.
INSTANTIATE_TEST_SUITE_P(
    Cases, NSDelayedPerformingTest,
    ::testing::Values(
        CancelCase{"TargetA", 0, nullptr, 0, {"B.save(1)"}},
        CancelCase{"TargetB", 1, nullptr, 0, {"A.save(1)", "A.save(2)", "A.load(0)", "A.save(0)"}},
        CancelCase{"SelectorAndEqualArgument", 0, "save", 1, {"A.save(2)", "A.load(0)", "A.save(0)", "B.save(1)"}},
        CancelCase{"NilArgumentMatchesOnlyNil", 0, "save", 0, {"A.save(1)", "A.save(2)", "A.load(0)", "B.save(1)"}},
        CancelCase{"OtherSelector", 0, "load", 0, {"A.save(1)", "A.save(2)", "A.save(0)", "B.save(1)"}},
        CancelCase{"NoMatch", 0, "load", 1, {"A.save(1)", "A.save(2)", "A.load(0)", "A.save(0)", "B.save(1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NSDelayedPerformingBehaviourTest, TargetLivesUntilPerformedOrCancelled) {
  VirtualTimeScope time;
  std::vector<std::string> log;
  Weak<Target> performed;
  Weak<Target> cancelled;
  {
    // These references end with the block, which leaves the pending requests as the sole owners of
    // both targets.
    auto a = makeRef<Target>(&log, "A");
    auto b = makeRef<Target>(&log, "B");
    performed = a;
    cancelled = b;
    NSDelayedPerforming::performAfterDelay(a, "run", nullptr, 1, [&] { log.push_back("A"); });
    NSDelayedPerforming::performAfterDelay(b, "run", nullptr, 1, [&] { log.push_back("B"); });
  }
  EXPECT_FALSE(performed.expired());
  // The temporary from lock() holds the target during the call and lets go at the end of the
  // statement, so the next line can already expect it to be gone.
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(cancelled.lock().get());
  EXPECT_TRUE(cancelled.expired());
  time.runFor(2);
  // Performing releases the target as well: the timer doesn't repeat, so nothing holds its closure
  // afterwards.
  EXPECT_TRUE(performed.expired());
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

// A target that cancels its own requests as it goes, which happens when a cancel lets go of it.
struct SelfCancelling : NSObject {
  ~SelfCancelling() override { NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(this); }
};

TEST(NSDelayedPerformingBehaviourTest, CancelFromTheTargetsDestructorIsSafe) {
  VirtualTimeScope time;
  Weak<SelfCancelling> weak;
  int runs = 0;
  {
    auto target = makeRef<SelfCancelling>();
    weak = target;
    // Two requests hold the same target, so the cancel has to drop both before the destructor can
    // run.
    NSDelayedPerforming::performAfterDelay(target, "a", nullptr, 1, [&] { ++runs; });
    NSDelayedPerforming::performAfterDelay(target, "b", nullptr, 2, [&] { ++runs; });
  }
  // When the last reference goes, the destructor cancels for the same pointer again, and this
  // second call must cope with finding no requests.
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(weak.lock().get());
  EXPECT_TRUE(weak.expired());
  // Runs past both delays, 1 and 2 seconds, to show that neither action was left behind.
  time.runFor(3);
  EXPECT_EQ(runs, 0);
}

TEST(NSDelayedPerformingBehaviourTest, CancelThenRescheduleGivesOneCallPerTurn) {
  VirtualTimeScope time;
  std::vector<std::string> log;
  auto song = makeRef<Target>(&log, "song");
  int saves = 0;
  // Coalesces repeated changes: each call withdraws the pending save, matched by its nil argument,
  // and asks for a new one. Three changes in one turn make three requests, of which two are
  // cancelled and one runs.
  auto change = [&] {
    NSDelayedPerforming::cancelPreviousPerformRequestsWithTargetSelectorObject(song.get(), "saveLocalState", nullptr);
    NSDelayedPerforming::performAfterDelay(song, "saveLocalState", nullptr, 0, [&] { ++saves; });
  };
  change();
  change();
  change();
  // A delay of 0 is due without moving the clock, yet still waits for the loop to run.
  time.runFor(0);
  EXPECT_EQ(saves, 1);
}

}  // namespace
