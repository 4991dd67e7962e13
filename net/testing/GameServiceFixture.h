#pragma once
// For tests of the game-service connection: a fresh home and main bundle (Info.plist with a
// bundle version), the fake service on 127.0.0.1 written into the settings, a virtual clock,
// and a receiver that records every delivery by key.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "net/Networking/BBHConnection.h"
#include "net/Networking/Backend/NetworkActivity.h"
#include "net/testing/FakeGameService.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIModalPanel.h"

// A screen's stand-in: each value set on it by key, with the virtual time it came.
class DeliveryReceiver : public NSObject {
 public:
  struct Delivery {
    std::string key;
    id value;
    double time;
  };
  explicit DeliveryReceiver(VirtualTimeScope& time) : time_(time) {}
  void setValueForKey(const id& value, std::string_view key) override {
    deliveries.push_back({std::string(key), value, time_.elapsed()});
  }
  std::vector<Delivery> deliveries;

 private:
  VirtualTimeScope& time_;
};

class GameServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    NSNotificationCenter::resetDefaultCenter();
    NSUserDefaults::resetStandardUserDefaults();
    bundle_ = home_.path() + "/bundle";
    std::filesystem::create_directories(bundle_);
    writeInfo(NSDictionary::dictionaryWithEntries({{"CFBundleVersion", "1.2.3"}}));
  }
  void TearDown() override {
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    // Panels still fading out hold their windows until their timer, which no test waits for.
    UIModalPanel::removeAllPanels();
    NSBundle::setMainBundlePath("");
  }

  void writeInfo(const Ref<NSDictionary>& info) {
    ASSERT_TRUE(PropertyListFile::writeToFileAtomically(info, bundle_ + "/Info.plist", true));
    NSBundle::setMainBundlePath(bundle_);
  }

  // Runs the loop until `done` holds or every call has ended, and a turn more.
  void runUntil(const std::function<bool()>& done) {
    for (int turn = 0; turn < 100 && !done(); ++turn) time_.runFor(0.1);
  }
  void runUntilCallsEnd(size_t calls) {
    runUntil([&] { return service_.calls().size() >= calls && NetworkActivity::callsInFlight() == 0; });
    time_.runFor(0.1);
  }

  TemporaryHome home_;
  std::string bundle_;
  VirtualTimeScope time_;
  FakeGameService service_;
  Ref<DeliveryReceiver> receiver_ = makeRef<DeliveryReceiver>(time_);
};
