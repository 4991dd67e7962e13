/*
 * Tests how samples become shake reports, by two routes. Most tests hand samples straight to one
 * instance through the fixture's sample(), with the game's clock set by hand. Others inject keys
 * and let UI time run, so that samples travel through the platform accelerometer, its class
 * delegate and every live instance. The instance list, the dependence count and the update
 * interval are shared by the whole process, so the fixture resets the count around each test and
 * its new accelerometer sets the resting interval.
 */
#include "gameplay/BBHAccelerometer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/testing/SessionFixture.h"
#include "gameplay/testing/TestGame.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// Hears the shakes of one accelerometer; `log` is shared so that the order across players shows.
class ShakeRecorder : public NSObject, public BBHAccelerometerDelegate {
 public:
  ShakeRecorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void receiveNewShake(AccelEvent event) override {
    shakes.push_back(event);
    if (log_) log_->push_back(name_ + ":" + std::to_string(event.shakeType));
  }
  std::vector<AccelEvent> shakes;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// A controller whose game's clock the test sets.
class ClockController : public BBHGameController {
 public:
  Class* gameViewClass() const override { return SessionView::staticClass(); }
  // The cast holds because makeGame builds a TestGame; setupGameWithSettings must have run first,
  // since game() is dereferenced unchecked.
  TestGame& clock() { return static_cast<TestGame&>(*game()); }

 protected:
  Ref<BBHGame> makeGame(const Ref<NSDictionary>& settings) override { return makeRef<TestGame>(this, settings, &calls_); }

 private:
  std::vector<std::string> calls_;
};

class BBHAccelerometerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count lives in class state that outlasts a test, so one left above 0 would shift the
    // counts expected here.
    BBHAccelerometer::resetDependenceCount();
    controller->setupGameWithSettings(NSDictionary::dictionary());
    accelerometer->setDelegate(recorder.get());
  }
  void TearDown() override { BBHAccelerometer::resetDependenceCount(); }

  // Goes to this one instance only, past the platform delegate and the other live instances.
  void sample(double x, double y, double z) {
    const auto acceleration = makeRef<UIAcceleration>(x, y, z, 0);
    accelerometer->accelerometerDidAccelerate(UIAccelerometer::sharedAccelerometer().get(), acceleration.get());
  }
  static NSTimeInterval interval() { return UIAccelerometer::sharedAccelerometer()->updateInterval(); }

  // Declared first, so it is built before the accelerometer that uses the shared device and is
  // destroyed after it.
  UITestScope ui;
  Ref<ClockController> controller = makeRef<ClockController>();
  Ref<BBHAccelerometer> accelerometer = makeRef<BBHAccelerometer>(controller);
  Ref<ShakeRecorder> recorder = makeRef<ShakeRecorder>("one", nullptr);
};

TEST_F(BBHAccelerometerTest, StrongSamplesAreClassifiedXBeforeZ) {
  struct Case {
    double x, y, z;
    int32_t shakeType;  // 0: ignored
  } cases[] = {
      {-0.9, 0, 0.5, 2},
      {0.9, 0, 0.5, 1},
      {0, -1, 0.5, 3},
      {0, -1, 0, 0},
      {-0.8, 0, 0, 0},  // the double -0.8 lies above the float threshold
      {double(-0.8f), 0, 0, 0},
      {double(-0.8f) - 1e-9, 0, 0, 2},
      {0.8, 0, 0, 0},
      {double(0.8f) + 1e-9, 0, 0, 1},
      {0, 0, 0.2, 0},
      {0, 0, double(0.2f), 0},
      {0, 0, double(0.2f) + 1e-9, 3},
      {0, 5, 0, 0},  // y never shakes
  };
  // The clock stands still through the loop; an equal time is accepted, so one case does not
  // suppress the next.
  for (const Case& c : cases) {
    recorder->shakes.clear();
    sample(c.x, c.y, c.z);
    if (c.shakeType == 0) {
      EXPECT_TRUE(recorder->shakes.empty()) << c.x << "," << c.y << "," << c.z;
    } else {
      ASSERT_EQ(recorder->shakes.size(), 1u) << c.x << "," << c.y << "," << c.z;
      EXPECT_EQ(recorder->shakes[0].shakeType, c.shakeType) << c.x << "," << c.y << "," << c.z;
    }
  }
}

// Two equal samples at 12.5 both report, since a time difference of 0 is not below 0.
TEST_F(BBHAccelerometerTest, ReportCarriesTheNarrowedSampleAndTheGameTimeWithoutHoldOff) {
  controller->clock().time = 12.5;
  sample(-0.9000000001, 0.1, 0.3);
  sample(-0.9000000001, 0.1, 0.3);
  ASSERT_EQ(recorder->shakes.size(), 2u);
  const AccelEvent event = recorder->shakes[1];
  EXPECT_EQ(event.accel.x, float(-0.9000000001));
  EXPECT_EQ(event.accel.y, float(0.1));
  EXPECT_EQ(event.accel.z, float(0.3));
  EXPECT_EQ(event.shakeType, 2);
  EXPECT_EQ(event.timestamp, 12.5);
  EXPECT_EQ(accelerometer->lastEvent().timestamp, 12.5);
}

// At 4.999 the difference is −0.001, so the sample is dropped before lastEvent changes; at 5 it is
// 0 and the shake is reported.
TEST_F(BBHAccelerometerTest, SampleFromBeforeTheLastReportIsIgnored) {
  controller->clock().time = 5;
  sample(1, 0, 0);
  controller->clock().time = 4.999;
  sample(1, 0, 0);
  controller->clock().time = 5;
  sample(-1, 0, 0);
  ASSERT_EQ(recorder->shakes.size(), 2u);
  EXPECT_EQ(recorder->shakes[1].shakeType, 2);
  EXPECT_EQ(accelerometer->lastEvent().shakeType, 2);
}

// The interval changes only when the count goes from 0 to 1 or a decrease leaves it at 0, so the
// step to 2 and back to 1 keeps the fast rate.
TEST_F(BBHAccelerometerTest, AnsweringRaisesTheRateUntilTheLastDependentGoes) {
  EXPECT_EQ(interval(), 0.2);
  EXPECT_EQ(BBHAccelerometer::changeDependenceCount(+1), 1);
  EXPECT_EQ(interval(), double(0.02f));
  EXPECT_EQ(BBHAccelerometer::changeDependenceCount(+1), 2);
  EXPECT_EQ(BBHAccelerometer::changeDependenceCount(-1), 1);
  EXPECT_EQ(interval(), double(0.02f));
  EXPECT_EQ(BBHAccelerometer::changeDependenceCount(-1), 0);
  EXPECT_EQ(interval(), 0.2);
  EXPECT_EQ(BBHAccelerometer::changeDependenceCount(-1), 0);
  EXPECT_EQ(interval(), 0.2);
  // Changes count one step at most.
  EXPECT_EQ(BBHAccelerometer::changeDependenceCount(7), 1);
  // Zero takes neither branch and just reads the count.
  EXPECT_EQ(BBHAccelerometer::changeDependenceCount(0), 1);
  EXPECT_EQ(BBHAccelerometer::changeDependenceCount(-7), 0);
}

TEST_F(BBHAccelerometerTest, EveryLiveInstanceHearsEveryKeyShakeInTheOrderMade) {
  std::vector<std::string> log;
  // These locals keep the recorders alive; the accelerometers hold them only weakly.
  const auto first = makeRef<ShakeRecorder>("first", &log), second = makeRef<ShakeRecorder>("second", &log);
  accelerometer->setDelegate(first.get());
  const auto other = makeRef<BBHAccelerometer>(controller);
  other->setDelegate(second.get());
  ASSERT_EQ(BBHAccelerometer::instances(), (std::vector<Ref<BBHAccelerometer>>{accelerometer, other}));
  UIInjection::key(UIKey::left);
  UIInjection::key(UIKey::up);
  ui.runFor(0.45);  // two ticks of 0.2 s
  EXPECT_EQ(log, (std::vector<std::string>{"first:2", "second:2", "first:3", "second:3"}));
}

TEST_F(BBHAccelerometerTest, InstanceLeavesTheListWhenItsOwnerLetsItGoAndTheLastStopsTheSamples) {
  auto other = makeRef<BBHAccelerometer>(controller);
  EXPECT_EQ(BBHAccelerometer::instances().size(), 2u);
  other = nullptr;
  EXPECT_EQ(BBHAccelerometer::instances(), (std::vector<Ref<BBHAccelerometer>>{accelerometer}));
  // The one still there hears the device as before.
  UIInjection::key(UIKey::right);
  ui.runFor(0.25);
  ASSERT_EQ(recorder->shakes.size(), 1u) << "another player's accelerometer going must not silence this one";
  EXPECT_EQ(recorder->shakes[0].shakeType, 1);
  // The fixture's reference is the last one, so the destructor runs here.
  accelerometer = nullptr;
  EXPECT_TRUE(BBHAccelerometer::instances().empty());
  EXPECT_FALSE(UIAccelerometer::sharedAccelerometer()->delegate()) << "the last going clears the platform's delegate";
  // Moves the interval off 0.2, so the value checked below must come from the new instance's
  // constructor.
  UIAccelerometer::sharedAccelerometer()->setUpdateInterval(1);
  const auto next = makeRef<BBHAccelerometer>(controller);
  EXPECT_TRUE(UIAccelerometer::sharedAccelerometer()->delegate());
  EXPECT_EQ(interval(), 0.2);
}

// Dropping the only reference empties the weak delegate, so nothing is reported, yet the event is
// still stored: x of 1 leaves type 1.
TEST_F(BBHAccelerometerTest, DelegateThatIsGoneHearsNothing) {
  recorder = nullptr;
  sample(1, 0, 0);  // would crash on a dangling delegate
  EXPECT_EQ(accelerometer->lastEvent().shakeType, 1);
}

}  // namespace
