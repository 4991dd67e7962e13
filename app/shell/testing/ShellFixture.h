#pragma once
// For the shell's tests: the source tree's resources as the bundle (its Info.plist, theme and
// song), a fresh home whose service settings point at a fake game service on 127.0.0.1, a fresh
// UI layer on a virtual clock, and an application delegate made with the recording doubles.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/BBHAppDelegate.h"
#include "app/shell/testing/ShellDoubles.h"
#include "gameplay/testing/BundledSong.h"
#include "net/Networking/BBHConnection.h"
#include "net/testing/FakeGameService.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/testing/UITestScope.h"
#include "songs/BBHLocalTrackDatabase.h"

class ShellFixture : public testing::Test {
 protected:
  void SetUp() override {
    NSNotificationCenter::resetDefaultCenter();
    BBHLocalTrackDatabase::resetSharedDatabase();
    resources = useSourceResourcesAsBundle();
    writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"appEndpoint", service().endpoint()},
                                                                   {"apiKey", FakeGameService::kKey},
                                                                   {"apiSecret", FakeGameService::kSecret},
                                                                   {"transferIdleTimeout", 5}}));
    callsBefore_ = service().calls().size();
  }
  void TearDown() override {
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    // The launches' remote calls end, and what they hold with them.
    ui.runFor(0.5);
    if (delegate && delegate->gameController()) {
      delegate->gameController()->stopGame();
      delegate->gameController()->teardownGame();
    }
    delegate = nullptr;
    UIApplication::resetSharedApplication();
    BBHLocalTrackDatabase::resetSharedDatabase();
    NSBundle::setMainBundlePath("");
    BBHThemeCenter::resetSharedCenters();
  }

  BBHAppDelegateParts parts() {
    return {base, [this] {
              log->push_back("root: made");
              return id(root);
            },
            services};
  }
  // A delegate of the doubles, launched as the application's.
  BBHAppDelegate& launch(const Ref<NSDictionary>& options = nullptr) {
    delegate = makeRef<BBHAppDelegate>(parts());
    UIApplication::sharedApplication()->setDelegate(delegate);
    UIApplication::sharedApplication()->launchWithOptions(options);
    return *delegate;
  }
  // Launched, with the home screen up.
  BBHAppDelegate& launchToHomeScreen() {
    launch();
    delegate->handleLaunchURL();
    log->clear();
    return *delegate;
  }
  // The game-service connection is made once per process, with the endpoint of its time: one
  // service serves every test.
  static FakeGameService& service() {
    static FakeGameService shared(false);
    return shared;
  }
  // The service's calls of `method` since the test began.
  std::vector<FakeGameService::Call> serviceCallsOf(const std::string& method) const {
    const auto calls = service().calls();
    std::vector<FakeGameService::Call> found;
    for (size_t i = callsBefore_; i < calls.size(); ++i) {
      if (calls[i].method == method) found.push_back(calls[i]);
    }
    return found;
  }
  static Ref<NSURL> url(const std::string& text) { return NSURL::URLWithString(text); }
  bool logged(const std::string& entry) const { return std::find(log->begin(), log->end(), entry) != log->end(); }
  std::string logText() const {
    std::string text;
    for (const std::string& entry : *log) text += entry + "\n";
    return text;
  }

  TemporaryHome home;
  UITestScope ui;
  std::string resources;
  ShellLog log = std::make_shared<std::vector<std::string>>();
  Ref<RecordingApplicationBase> base = makeRef<RecordingApplicationBase>(log);
  Ref<RecordingRootContainer> root = makeRef<RecordingRootContainer>(log);
  std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>(log);
  Ref<BBHAppDelegate> delegate;

 private:
  size_t callsBefore_ = 0;
};
