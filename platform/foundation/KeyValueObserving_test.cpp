/*
 * Checks who is told of a change, in what order and with which dictionary entries. A gauge class
 * announces its own changes by wrapping each assignment, and a recorder turns every notification
 * into one line of text, which the tests compare with the expected lines. The recorder can also
 * run a callback while it is being told, which is how observations are added and removed in the
 * middle of a delivery. The tests keep the objects alive themselves, because registration holds no
 * observer.
 */
#include "platform/foundation/KeyValueObserving.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

using namespace KeyValueObserving;

class KVOGauge : public NSObject {
  BOPBOP_CLASS(KVOGauge, NSObject)

  int reading() const { return reading_; }
  void setReading(int reading) {
    // The assignment runs between the two announcements, so the old value is read before it and
    // the new one after it.
    changeValueForKey(this, "reading", [&] { reading_ = reading; });
  }
  Ref<NSString> label() const { return label_; }
  void setLabel(Ref<NSString> label) {
    changeValueForKey(this, "label", [&] { label_ = std::move(label); });
  }
  Ref<KVOGauge> inner() const { return inner_; }
  void setInner(Ref<KVOGauge> inner) {
    changeValueForKey(this, "inner", [&] { inner_ = std::move(inner); });
  }

 private:
  int reading_ = 0;
  Ref<NSString> label_;
  Ref<KVOGauge> inner_;
};

BOPBOP_REGISTER(KVOGauge) {
  cls.property<&KVOGauge::reading, &KVOGauge::setReading>("reading");
  cls.property<&KVOGauge::label, &KVOGauge::setLabel>("label");
  cls.property<&KVOGauge::inner, &KVOGauge::setInner>("inner");
}

// Each change it is told of, summed up as "path: kind=1 prior old=.. new=..".
class KVORecorder : public NSObject {
 public:
  // The keys are queried in a fixed order, so the line does not depend on how the dictionary
  // orders its entries. Entries the options did not ask for are absent and leave no trace in the
  // text.
  void observeValueForKeyPathOfObjectChangeContext(std::string_view keyPath, NSObject* object, NSDictionary* change,
                                                   void* context) override {
    lastObject = object;
    lastContext = context;
    std::string line = std::string(keyPath) + ":";
    for (std::string_view key : {NSKeyValueChangeKindKey, NSKeyValueChangeNotificationIsPriorKey,
                                 NSKeyValueChangeOldKey, NSKeyValueChangeNewKey}) {
      if (id value = change->objectForKey(key)) line += " " + std::string(key) + "=" + value->description();
    }
    told.push_back(line);
    // Runs after the line is stored, so a callback that looks at told already sees the current
    // notification counted.
    if (onChange) onChange();
  }

  std::vector<std::string> told;
  std::function<void()> onChange;
  NSObject* lastObject = nullptr;
  void* lastContext = nullptr;
};

struct OptionCase {
  const char* name;
  NSUInteger options;
  std::vector<std::string> told;  // after the observation starts and reading goes from 3 to 7
};

class KeyValueObservingOptions : public testing::TestWithParam<OptionCase> {};

// The gauge is set to 3 before the observer registers, so that change is not recorded. Only the
// step from 3 to 7, and an initial notification if asked for, can appear.
TEST_P(KeyValueObservingOptions, ChangeDictionaryHoldsWhatTheOptionsAsk) {
  auto gauge = makeRef<KVOGauge>();
  gauge->setReading(3);
  auto recorder = makeRef<KVORecorder>();
  addObserverForKeyPathOptionsContext(gauge.get(), recorder.get(), "reading", GetParam().options, nullptr);
  gauge->setReading(7);
  EXPECT_EQ(recorder->told, GetParam().told);
  removeObserverForKeyPath(gauge.get(), recorder.get(), "reading");
}

// With no options the observer still hears of the change, but with the kind alone. Initial gives a
// line with 3 before any change, and Prior splits one change into two lines, the first lacking the
// new value because it has not been assigned yet.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueObservingOptions,
    testing::Values(
        OptionCase{"None", 0, {"reading: kind=1"}},
        OptionCase{"New", NSKeyValueObservingOptionNew, {"reading: kind=1 new=7"}},
        OptionCase{"Old", NSKeyValueObservingOptionOld, {"reading: kind=1 old=3"}},
        OptionCase{"OldAndNew", NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
                   {"reading: kind=1 old=3 new=7"}},
        OptionCase{"Initial", NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew,
                   {"reading: kind=1 new=3", "reading: kind=1 new=7"}},
        OptionCase{"Prior",
                   NSKeyValueObservingOptionPrior | NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
                   {"reading: kind=1 notificationIsPrior=1 old=3", "reading: kind=1 old=3 new=7"}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// The label goes from nil to "on" and back, so nil appears once as the old and once as the new
// value. A dictionary cannot hold nil, and NSNull, described as <null>, stands in for it.
TEST(KeyValueObserving, NilValuesAreNullAndTheObjectAndContextArePassed) {
  auto gauge = makeRef<KVOGauge>();
  auto recorder = makeRef<KVORecorder>();
  int marker = 0;
  addObserverForKeyPathOptionsContext(gauge.get(), recorder.get(), "label",
                                      NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew, &marker);
  gauge->setLabel("on"_ns);
  gauge->setLabel(nullptr);
  EXPECT_EQ(recorder->told, (std::vector<std::string>{"label: kind=1 old=<null> new=on", "label: kind=1 old=on new=<null>"}));
  EXPECT_EQ(recorder->lastObject, gauge.get());
  EXPECT_EQ(recorder->lastContext, &marker);
  removeObserverForKeyPath(gauge.get(), recorder.get(), "label");
}

// Replacing the inner gauge changes what the whole path leads to: the old value 1 is read through
// the first gauge and the new value 2 through the second, although neither inner reading changes
// while observed.
TEST(KeyValueObserving, KeyPathIsToldWhenItsFirstKeyChanges) {
  auto gauge = makeRef<KVOGauge>();
  auto first = makeRef<KVOGauge>();
  first->setReading(1);
  gauge->setInner(first);
  auto recorder = makeRef<KVORecorder>();
  addObserverForKeyPathOptionsContext(gauge.get(), recorder.get(), "inner.reading",
                                      NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew, nullptr);
  auto second = makeRef<KVOGauge>();
  second->setReading(2);
  gauge->setInner(second);
  gauge->setReading(9);  // another key: not told
  EXPECT_EQ(recorder->told, std::vector<std::string>{"inner.reading: kind=1 old=1 new=2"});
  removeObserverForKeyPath(gauge.get(), recorder.get(), "inner.reading");
}

// The label change begins and ends inside the reading change, so it is delivered first. Reading is
// announced without being assigned, which is why its new value is still 0.
TEST(KeyValueObserving, NestedChangesAreToldInnermostFirst) {
  auto gauge = makeRef<KVOGauge>();
  auto recorder = makeRef<KVORecorder>();
  addObserverForKeyPathOptionsContext(gauge.get(), recorder.get(), "reading", NSKeyValueObservingOptionNew, nullptr);
  addObserverForKeyPathOptionsContext(gauge.get(), recorder.get(), "label", NSKeyValueObservingOptionNew, nullptr);
  changeValueForKey(gauge.get(), "reading", [&] { gauge->setLabel("x"_ns); });
  EXPECT_EQ(recorder->told, (std::vector<std::string>{"label: kind=1 new=x", "reading: kind=1 new=0"}));
  removeObserverForKeyPath(gauge.get(), recorder.get(), "reading");
  removeObserverForKeyPath(gauge.get(), recorder.get(), "label");
}

// Both observers belong to the change when it is announced. The first one's callback marks the
// second as removed before its turn, so it hears nothing, and the next change finds no observers
// left.
TEST(KeyValueObserving, ObserverRemovedDuringNotificationIsNotToldAgain) {
  auto gauge = makeRef<KVOGauge>();
  auto first = makeRef<KVORecorder>();
  auto second = makeRef<KVORecorder>();
  addObserverForKeyPathOptionsContext(gauge.get(), first.get(), "reading", 0, nullptr);
  addObserverForKeyPathOptionsContext(gauge.get(), second.get(), "reading", 0, nullptr);
  // The first removes itself and the second while it is told.
  first->onChange = [&] {
    removeObserverForKeyPath(gauge.get(), first.get(), "reading");
    removeObserverForKeyPath(gauge.get(), second.get(), "reading");
  };
  gauge->setReading(1);
  gauge->setReading(2);
  EXPECT_EQ(first->told.size(), 1u);
  EXPECT_TRUE(second->told.empty());
}

TEST(KeyValueObserving, ObserverAddedDuringNotificationHearsOnlyLaterChanges) {
  auto gauge = makeRef<KVOGauge>();
  auto first = makeRef<KVORecorder>();
  auto late = makeRef<KVORecorder>();
  addObserverForKeyPathOptionsContext(gauge.get(), first.get(), "reading", 0, nullptr);
  first->onChange = [&] {
    // The callback runs for every change, and the size check limits the registration to the first.
    // Without it a second observation would be added at the next change.
    if (first->told.size() == 1) addObserverForKeyPathOptionsContext(gauge.get(), late.get(), "reading", 0, nullptr);
  };
  gauge->setReading(1);
  EXPECT_TRUE(late->told.empty());
  gauge->setReading(2);
  EXPECT_EQ(late->told.size(), 1u);
  removeObserverForKeyPath(gauge.get(), first.get(), "reading");
  removeObserverForKeyPath(gauge.get(), late.get(), "reading");
}

// Covers an observer that is gone before the change is announced and one that goes while it is
// under way. The one that is kept hears both changes, hence the count of 2.
TEST(KeyValueObserving, GoneObserverIsNotTold) {
  auto gauge = makeRef<KVOGauge>();
  auto kept = makeRef<KVORecorder>();
  addObserverForKeyPathOptionsContext(gauge.get(), kept.get(), "reading", 0, nullptr);
  {
    auto gone = makeRef<KVORecorder>();
    addObserverForKeyPathOptionsContext(gauge.get(), gone.get(), "reading", 0, nullptr);
  }
  gauge->setReading(1);
  // One that goes between the announcement and the end of the change is not told either.
  auto leaving = makeRef<KVORecorder>();
  addObserverForKeyPathOptionsContext(gauge.get(), leaving.get(), "reading", 0, nullptr);
  // This clears the last reference to the recorder after it was listed for the change, so its weak
  // link has expired by the time of delivery.
  changeValueForKey(gauge.get(), "reading", [&] { leaving = nullptr; });
  EXPECT_EQ(kept->told.size(), 2u);
  removeObserverForKeyPath(gauge.get(), kept.get(), "reading");
}

// The two observations differ only in their context, so the context received afterwards shows
// which one was ended. Removing the second leaves &one in place.
TEST(KeyValueObserving, RemovalEndsTheLatestObservationAndAnUnknownOneIsLogged) {
  auto gauge = makeRef<KVOGauge>();
  auto recorder = makeRef<KVORecorder>();
  int one = 1, two = 2;
  addObserverForKeyPathOptionsContext(gauge.get(), recorder.get(), "reading", 0, &one);
  addObserverForKeyPathOptionsContext(gauge.get(), recorder.get(), "reading", 0, &two);
  removeObserverForKeyPath(gauge.get(), recorder.get(), "reading");
  gauge->setReading(1);
  EXPECT_EQ(recorder->told.size(), 1u);
  EXPECT_EQ(recorder->lastContext, &one);
  removeObserverForKeyPath(gauge.get(), recorder.get(), "reading");
  // Capturing starts after both valid removals, so the line checked below comes from the third.
  NSLogCapture log;
  removeObserverForKeyPath(gauge.get(), recorder.get(), "reading");
  EXPECT_TRUE(log.contains("for the key path \"reading\""));
  EXPECT_TRUE(log.contains("because it is not registered as an observer"));
}

TEST(KeyValueObserving, SelectorsReachTheSameObservations) {
  auto gauge = makeRef<KVOGauge>();
  auto recorder = makeRef<KVORecorder>();
  // Registration takes four arguments, more than the performSelector calls used here can pass, so
  // its selector is checked for existence and the C++ function does the work.
  for (const char* name : {"addObserver:forKeyPath:options:context:", "removeObserver:forKeyPath:",
                           "willChangeValueForKey:", "didChangeValueForKey:",
                           "observeValueForKeyPath:ofObject:change:context:"}) {
    EXPECT_TRUE(gauge->respondsToSelector(Selector(name))) << name;
  }
  addObserverForKeyPathOptionsContext(gauge.get(), recorder.get(), "reading", NSKeyValueObservingOptionNew, nullptr);
  // The two messages announce a change without assigning anything, so the new value is the initial
  // 0. The later setReading comes after the removal and adds no line.
  gauge->performSelectorWithObject(Selector("willChangeValueForKey:"), "reading"_ns);
  gauge->performSelectorWithObject(Selector("didChangeValueForKey:"), "reading"_ns);
  gauge->performSelectorWithObjectWithObject(Selector("removeObserver:forKeyPath:"), recorder, "reading"_ns);
  gauge->setReading(4);
  EXPECT_EQ(recorder->told, std::vector<std::string>{"reading: kind=1 new=0"});
}

}  // namespace
