/*
 * Drives the shared application directly and through UIInjection, with a delegate that writes one
 * line per callback into a log. Comparing the whole log checks order and count together. Queued
 * work shows up only after the scope has run the loop, so the tests look at the log before and
 * after that step.
 */
#include "platform/ui/UIApplication.h"

#include <gtest/gtest.h>

#include "platform/ui/UIInjection.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

class Delegate : public NSObject, public UIApplicationDelegate {
 public:
  bool applicationHandleOpenURL(UIApplication*, const Ref<NSURL>& url) override {
    log.push_back(std::string("open ") + url->absoluteString()->UTF8String());
    return true;
  }
  void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication*, const Ref<NSError>&) override {
    log.push_back("no push");
  }
  void applicationWillResignActive(UIApplication*) override { log.push_back("resign"); }
  void applicationDidBecomeActive(UIApplication*) override { log.push_back("active"); }
  void applicationDidReceiveRemoteNotification(UIApplication*, const Ref<NSDictionary>&) override {
    log.push_back("push");
  }
  void applicationDidReceiveMemoryWarning(UIApplication*) override { log.push_back("memory"); }
  std::vector<std::string> log;
};

// Members are built in the order declared, so the scope is in place before the shared application
// is fetched, and it is destroyed last.
class UIApplicationTest : public ::testing::Test {
 protected:
  UITestScope scope;
  Ref<Delegate> delegate = makeRef<Delegate>();
  Ref<UIApplication> application = UIApplication::sharedApplication();
  void SetUp() override {
    application->setDelegate(delegate);
    // An explicit scheme keeps the tests independent of the main bundle's Info.plist.
    application->setOwnURLScheme("bopbop");
  }
};

TEST_F(UIApplicationTest, OwnURLsReachTheDelegateOnTheNextTurnOthersTheDesktop) {
  EXPECT_TRUE(application->openURL(NSURL::URLWithString("bopbop://play/song")));
  EXPECT_TRUE(application->openURL(NSURL::URLWithString("mailto:friend@example.com")));
  EXPECT_TRUE(application->openURL(NSURL::URLWithString("http://example.com/a")));
  EXPECT_FALSE(application->openURL(nullptr));
  // Still empty although openURL has returned true: the own URL is only queued until the loop runs
  // below.
  EXPECT_TRUE(delegate->log.empty());
  scope.runFor(0);
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"open bopbop://play/song"}));
  // The null URL was refused before recording and the own one never gets this far, which leaves
  // two. External opening is off by default, so they are listed without starting xdg-open.
  EXPECT_EQ(application->externallyOpenedURLs(),
            (std::vector<std::string>{"mailto:friend@example.com", "http://example.com/a"}));
}

TEST_F(UIApplicationTest, StatusBarDecidesTheApplicationFrame) {
  // The 20-point bar is taken off the top: y starts at 20 and 480 - 20 leaves 460. Hiding it gives
  // the full height back.
  EXPECT_EQ(UIScreen::mainScreen()->applicationFrame(), CGRectMake(0, 20, 320, 460));
  application->setStatusBarHiddenAnimated(true, false);
  EXPECT_EQ(UIScreen::mainScreen()->applicationFrame(), CGRectMake(0, 0, 320, 480));
  application->setNetworkActivityIndicatorVisible(true);
  application->setApplicationIconBadgeNumber(3);
  application->setIdleTimerDisabled(true);
  EXPECT_TRUE(application->isNetworkActivityIndicatorVisible());
  EXPECT_EQ(application->applicationIconBadgeNumber(), 3);
  EXPECT_TRUE(application->isIdleTimerDisabled());
}

TEST_F(UIApplicationTest, InjectedEventsReachTheDelegate) {
  application->registerForRemoteNotificationTypes(UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeAlert);
  EXPECT_TRUE(delegate->log.empty());
  // Delivers the refusal before the launch, which is why "no push" leads the log.
  scope.runFor(0);
  // The delegate does not override the launch callback, so launching adds only "active".
  application->launchWithOptions(nullptr);
  UIInjection::focus(false);
  UIInjection::focus(false);  // once per change
  UIInjection::focus(true);
  UIInjection::remoteNotification(NSDictionary::dictionary());
  UIInjection::memoryWarning();
  // Goes straight to the delegate, unlike UIApplication::openURL, so its line is in the log
  // without another turn of the loop.
  EXPECT_TRUE(UIInjection::openURL(NSURL::URLWithString("bopbop://popup/hi")));
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"no push", "active", "resign", "active", "push", "memory",
                                                     "open bopbop://popup/hi"}));
}

}  // namespace
