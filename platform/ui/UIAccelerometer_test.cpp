/*
 * Checks when samples reach the delegate and which ones are dropped. Keys and samples are
 * injected, the scope runs time forward, and SampleLog records what arrives. Run lengths end
 * between two ticks, so the number of samples expected is never a matter of rounding.
 */
#include "platform/ui/UIAccelerometer.h"

#include <gtest/gtest.h>

#include "platform/ui/UIInjection.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

class SampleLog : public NSObject, public UIAccelerometerDelegate {
 public:
  struct Sample {
    double x, y, z;
    NSTimeInterval at;
  };
  // Copies the values out, so the log does not depend on how long the acceleration object lives.
  void accelerometerDidAccelerate(UIAccelerometer*, UIAcceleration* a) override {
    samples.push_back({a->x(), a->y(), a->z(), a->timestamp()});
  }
  std::vector<Sample> samples;
};

// Stands in for a text field: it accepts text input and writes a deletion as "<", so one string
// shows both kinds of event in order.
class TextTaker : public UIResponder {
 public:
  bool canBecomeFirstResponder() const override { return true; }
  bool acceptsTextInput() const override { return true; }
  void insertText(const Ref<NSString>& text) override { typed += text->UTF8String(); }
  void deleteBackward() override { typed += "<"; }
  std::string typed;
};

TEST(UIAccelerometer, AShakeWaitsForTheNextTickAtEitherRate) {
  for (const NSTimeInterval interval : {0.2, 0.02}) {
    UITestScope scope;
    const auto log = makeRef<SampleLog>();
    const auto accelerometer = UIAccelerometer::sharedAccelerometer();
    accelerometer->setUpdateInterval(interval);
    accelerometer->setDelegate(log);
    // With an interval of 0.2 this stops at 0.3, after the tick at 0.2. The key then waits for the
    // tick at 0.4, which is the 2 * interval expected below.
    scope.runFor(interval * 1.5);  // one resting tick
    UIInjection::key(UIKey::right);
    EXPECT_EQ(log->samples.size(), 1u);  // not at once
    scope.runFor(interval);
    ASSERT_EQ(log->samples.size(), 2u);
    EXPECT_EQ(log->samples[0].x, 0);
    EXPECT_EQ(log->samples[0].y, -1);
    EXPECT_EQ(log->samples[1].x, 1);
    EXPECT_NEAR(log->samples[1].at, 2 * interval, 1e-9);
    accelerometer->setDelegate(nullptr);  // no more ticks: the run ends
    scope.runFor(1);
    EXPECT_EQ(log->samples.size(), 2u);
  }
}

TEST(UIAccelerometer, KeysShakeEachWayUnlessTextIsBeingTyped) {
  UITestScope scope;
  const auto log = makeRef<SampleLog>();
  UIAccelerometer::sharedAccelerometer()->setUpdateInterval(0.1);
  UIAccelerometer::sharedAccelerometer()->setDelegate(log);
  UIInjection::key(UIKey::left);
  UIInjection::key(UIKey::right);
  UIInjection::key(UIKey::space);
  // This key makes no sample. If it did, the injected sample would no longer be the fourth.
  UIInjection::key(UIKey::other);
  UIInjection::accelerometerSample(0.1, 0.2, 0.3);
  // Ticks fall at 0.1, 0.2, 0.3 and 0.4, one for each of the four queued samples, and leave the
  // queue empty for the check after typing.
  scope.runFor(0.45);
  ASSERT_EQ(log->samples.size(), 4u);
  const double expected[][3] = {{-1, -1, 0}, {1, -1, 0}, {0, -1, 1}, {0.1, 0.2, 0.3}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(log->samples[i].x, expected[i][0]) << i;
    EXPECT_EQ(log->samples[i].y, expected[i][1]) << i;
    EXPECT_EQ(log->samples[i].z, expected[i][2]) << i;
  }
  const auto field = makeRef<TextTaker>();
  // From here on keys belong to the first responder, so the left arrow must not count as a shake.
  ASSERT_TRUE(field->becomeFirstResponder());
  UIInjection::key(UIKey::left);
  UIInjection::text("hé");
  UIInjection::key(UIKey::backspace);
  EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->queuedSampleCount(), 0u);
  EXPECT_EQ(field->typed, "hé<");
}

TEST(UIAccelerometer, SamplesWhileNobodyListensAreNotKept) {
  UITestScope scope;
  const auto accelerometer = UIAccelerometer::sharedAccelerometer();
  accelerometer->setUpdateInterval(0.1);
  // Dropped at once, because queueSample needs a live delegate.
  UIInjection::key(UIKey::right);  // before anyone listens
  auto first = makeRef<SampleLog>();
  accelerometer->setDelegate(first);
  UIInjection::key(UIKey::left);
  UIInjection::key(UIKey::left);
  accelerometer->setDelegate(nullptr);  // the listener stops with shakes still queued
  {
    auto gone = makeRef<SampleLog>();
    accelerometer->setDelegate(gone);
    UIInjection::key(UIKey::space);
  }  // and one that goes away with its delegate
  // Covers the single tick at 0.1, which finds the delegate gone and throws away the shake from
  // the space key.
  scope.runFor(0.15);
  EXPECT_EQ(accelerometer->queuedSampleCount(), 0u);
  const auto next = makeRef<SampleLog>();
  accelerometer->setDelegate(next);
  scope.runFor(0.25);
  ASSERT_EQ(next->samples.size(), 2u);
  // A left-over arrow key would show up as an x of 1 or -1.
  for (const SampleLog::Sample& sample : next->samples) EXPECT_EQ(sample.x, 0) << "only the device at rest";
  EXPECT_TRUE(first->samples.empty());
}

}  // namespace
