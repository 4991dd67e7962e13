/*
 * Drives timers on the main run loop under a virtual clock and compares the recorded names and
 * times with exact lists. The fixture's schedule() adds a timer that appends to fires, and runFor
 * or a single runModeBeforeDate then lets the due ones run. Advancing the clock by hand makes
 * timers due without giving the loop a turn, which is how late turns and the choice of mode are
 * tested. The last test runs a long mixed sequence twice and expects identical results.
 */
#include "platform/foundation/NSTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

struct Fire {
  std::string name;
  NSTimeInterval at;
  bool operator==(const Fire&) const = default;
};

class NSTimerTest : public ::testing::Test {
 protected:
  // Uses the unscheduled factory because the scheduled one knows only the default mode, while some
  // tests need others.
  Ref<NSTimer> schedule(std::string name, NSTimeInterval delay, bool repeats = false,
                        std::string_view mode = NSDefaultRunLoopMode) {
    auto timer = NSTimer::timerWithTimeIntervalRepeatsBlock(delay, repeats, [this, name](NSTimer*) {
      fires.push_back({name, time.elapsed()});
    });
    NSRunLoop::mainRunLoop()->addTimerForMode(timer, mode);
    return timer;
  }

  VirtualTimeScope time;
  std::vector<Fire> fires;
};

TEST_F(NSTimerTest, DueTimersFireByDueTimeThenFirstInFirstOut) {
  // Deliberately out of order and with ties: a1, a2 and a3 share 0.1 and must keep the order in
  // which they were added.
  const std::pair<const char*, NSTimeInterval> scheduled[] = {
      {"c1", 0.4}, {"a1", 0.1}, {"b1", 0.25}, {"a2", 0.1}, {"z", 0.0}, {"c2", 0.4}, {"a3", 0.1}, {"late", 5.0},
  };
  for (auto [name, delay] : scheduled) schedule(name, delay);
  time.runFor(10);
  const std::vector<Fire> expected = {
      {"z", 0.0}, {"a1", 0.1}, {"a2", 0.1}, {"a3", 0.1}, {"b1", 0.25}, {"c1", 0.4}, {"c2", 0.4}, {"late", 5.0},
  };
  EXPECT_EQ(fires, expected);
}

// Each pass runs the work posted to the loop before its timers, so a block posted while the
// timers fire marks where the next pass begins.
TEST_F(NSTimerTest, TimerScheduledWhileFiringWaitsForTheNextTurn) {
  NSRunLoop::mainRunLoop()->addTimerForMode(NSTimer::timerWithTimeIntervalRepeatsBlock(1, false, [this](NSTimer*) {
    fires.push_back({"outer", time.elapsed()});
    NSRunLoop::mainRunLoop()->performBlock([this] { fires.push_back({"next pass", time.elapsed()}); });
    // Due at the same instant as "same", yet expected after it and after the posted block, so a
    // timer added during a pass cannot prolong that pass.
    schedule("zero", 0);
  }), NSDefaultRunLoopMode);
  schedule("same", 1);
  time.runFor(2);
  const std::vector<Fire> expected = {{"outer", 1}, {"same", 1}, {"next pass", 1}, {"zero", 1}};
  EXPECT_EQ(fires, expected);
}

TEST_F(NSTimerTest, RepeatingTimerKeepsItsScheduleAfterALateTurn) {
  Ref<NSTimer> tick = schedule("tick", 1.0, true);
  time.runFor(1.5);
  time.clock().advanceBy(2.0);  // a turn that came 2 s late: due at 2 and 3, now 3.5
  time.runFor(1.0);
  // The fires due at 2 and 3 become one at 3.5, and the next is back on the schedule at 4. The
  // clock ends at 4.5, which leaves 0.5 until the fire at 5.
  const std::vector<Fire> expected = {{"tick", 1.0}, {"tick", 3.5}, {"tick", 4.0}};
  EXPECT_EQ(fires, expected);
  EXPECT_DOUBLE_EQ(tick->fireDate(), time.clock().now() + 0.5);
  EXPECT_DOUBLE_EQ(tick->timeInterval(), 1.0);
}

TEST_F(NSTimerTest, OneShotInvalidatesItselfAndRepeatingStopsWhenInvalidated) {
  Ref<NSTimer> once = schedule("once", 1);
  int ticks = 0;
  auto repeating = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(0.5, true, [&](NSTimer* self) {
    // Invalidates the timer from inside its own block; 5 s would otherwise have room for ten
    // ticks.
    if (++ticks == 3) self->invalidate();
  });
  time.runFor(5);
  EXPECT_FALSE(once->isValid());
  EXPECT_EQ(fires.size(), 1u);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(repeating->isValid());
}

TEST_F(NSTimerTest, SetFireDateMovesTheSchedule) {
  Ref<NSTimer> tick = schedule("tick", 1.0, true);
  Ref<NSTimer> once = schedule("once", 1.0);
  // Moves the whole schedule, so the second tick comes at 3.25 and not at a multiple of the old
  // one; the third, at 4.25, lies past the 4 s run.
  tick->setFireDate(time.clock().now() + 2.25);
  once->setFireDate(time.clock().now() + 0.5);
  time.runFor(4);
  const std::vector<Fire> expected = {{"once", 0.5}, {"tick", 2.25}, {"tick", 3.25}};
  EXPECT_EQ(fires, expected);
}

TEST_F(NSTimerTest, ModesDecideWhichTimersFire) {
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  schedule("default", 1);
  schedule("common", 1, false, NSRunLoopCommonModes);
  schedule("tracking", 1, false, "tracking");
  // The mode becomes common after the timer was added, and that timer must still fire in it.
  loop->addCommonMode("tracking");
  // All three timers are now due but none has had a turn, so only the mode decides which fire.
  time.clock().advanceBy(1);
  loop->runModeBeforeDate("tracking", time.clock().now());
  const std::vector<Fire> whileTracking = {{"common", 1}, {"tracking", 1}};
  EXPECT_EQ(fires, whileTracking);
  loop->runModeBeforeDate(NSDefaultRunLoopMode, time.clock().now());
  EXPECT_EQ(fires.back(), (Fire{"default", 1}));
  EXPECT_EQ(fires.size(), 3u);
}

TEST_F(NSTimerTest, TimerInSeveralModesLeavesNothingBehindWhenInvalidated) {
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  loop->addCommonMode("tracking");
  Ref<NSTimer> heartbeat = schedule("beat", 0.5, true, NSRunLoopCommonModes);
  time.runFor(300);  // hundreds of fires in the default mode only
  EXPECT_EQ(fires.size(), 600u);
  time.clock().advanceBy(0.5);
  // The 600 fires in the default mode must not have piled up here: tracking yields the one fire
  // due at 300.5.
  EXPECT_TRUE(loop->runModeBeforeDate("tracking", time.clock().now()));
  EXPECT_EQ(fires.back(), (Fire{"beat", 300.5}));
  heartbeat->invalidate();
  // Both modes held an entry for the timer. False from each shows that neither still waits for it.
  EXPECT_FALSE(loop->runModeBeforeDate("tracking", time.clock().now() + 10));
  EXPECT_FALSE(loop->runModeBeforeDate(NSDefaultRunLoopMode, time.clock().now() + 10));
}

// A pseudo-random but fixed mix: a 1/30 s heartbeat, ticking meters and hundreds of one-shots,
// some of them cancelled by others.
std::vector<Fire> runThreeMinuteSequence() {
  // A scope of its own for each call lets both runs start at elapsed time 0.
  VirtualTimeScope time;
  std::vector<Fire> fires;
  std::vector<Ref<NSTimer>> oneShots;
  auto record = [&](std::string name) {
    return [&fires, &time, name](NSTimer*) { fires.push_back({name, time.elapsed()}); };
  };
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(double(1.0f / 30.0f), true, record("heartbeat"));
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(0.25, true, record("meter"));
  NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(5.0, true, record("autosave"));
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps in a defined way, so the fixed seed gives the same delays on each
  // run and platform.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 600; ++i) {
    // Whole milliseconds from 0 to 179.999 s, so each shot that is not cancelled fits into the 180
    // s run.
    NSTimeInterval delay = double(next() % 180000) / 1000.0;
    oneShots.push_back(NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(delay, false, record("shot" + std::to_string(i))));
  }
  // Picks shots 0, 7, 14 and so on up to 595, 86 in all. Their cancelling timers are due within 90
  // s; if the shot has already fired, invalidating it again changes nothing.
  for (int i = 0; i < 600; i += 7) {
    NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(double(next() % 90000) / 1000.0, false,
                                                        [victim = oneShots[i]](NSTimer*) { victim->invalidate(); });
  }
  time.runFor(180);
  return fires;
}

TEST(NSTimerSequenceTest, ThreeVirtualMinutesRunInMillisecondsAndAlwaysAlike) {
  auto started = std::chrono::steady_clock::now();
  std::vector<Fire> first = runThreeMinuteSequence();
  auto took = std::chrono::steady_clock::now() - started;
  // Measured on the real clock, as the 180 s are virtual.
  EXPECT_LT(took, std::chrono::seconds(1));

  size_t heartbeats = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i].name == "heartbeat") ++heartbeats;
    if (i > 0) {
      EXPECT_LE(first[i - 1].at, first[i].at) << i;
    }
    EXPECT_LE(first[i].at, 180.0);
  }
  // n × (1/30 in single precision) stays on the schedule; 5399 of them fit in 180 s.
  EXPECT_EQ(heartbeats, size_t(180.0 / double(1.0f / 30.0f)));
  // The meter fires 180 / 0.25 = 720 times. At most 86 of the 600 shots are cancelled, so at least
  // 514 fire, well above the 400 asked for.
  EXPECT_GT(first.size(), 5399u + 720u + 400u);
  // Compares names, times and order, so a tie resolved differently in the second run would fail.
  EXPECT_EQ(runThreeMinuteSequence(), first);
}

}  // namespace
