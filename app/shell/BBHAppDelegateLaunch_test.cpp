/*
 * These tests launch the application delegate through a shared fixture and read what the base,
 * root container and services wrote into one common log. Because the log keeps order, a test can
 * check both which steps ran and in what sequence. Work put off to a later turn shows up only
 * after ui.runFor, so tests clear the log where needed, turn the loop and then look. The later
 * tests call the delegate's entry points directly: pushes, sign-in answers, the device token and
 * ads.
 */
#include <gtest/gtest.h>

#include "app/shell/testing/ShellFixture.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

using BBHAppDelegateLaunchTest = ShellFixture;

TEST_F(BBHAppDelegateLaunchTest, LaunchRunsItsStepsInOrder) {
  // This setting is what brings the closing "services: location cache" step; the next test
  // launches without setting it and expects no such entry.
  NSUserDefaults::standardUserDefaults()->setBoolForKey(true, "kVorLiveSettingShouldSendLocation");
  const auto push = NSDictionary::dictionaryWithEntries(
      {{"aps", NSDictionary::dictionaryWithEntries({{"challenge_hash", "c0ffee"}, {"alert", "Beat me"}})}});
  BBHAppDelegate& app = launch(NSDictionary::dictionaryWithEntries({{UIApplicationLaunchOptionsRemoteNotificationKey, push}}));

  const std::vector<std::string> steps = {
      "base: ready entry kithNetBecameReady:",
      "base: connection (status bar hidden)",
      "root: made",
      "root: will appear",
      "root: did appear (in the window)",
      "base: authenticated?",
      "base: launch (game controller) (privacy accepted)",
      "services: ads " + std::string(FakeGameService::kKey) + " " + FakeGameService::kSecret,
      "services: location cache",
  };
  // The whole log is compared, so an extra, missing or swapped entry fails. A new launch step must
  // be added to the list at its place.
  EXPECT_EQ(*log, steps) << logText();
  EXPECT_EQ(base->connection, id(BBHConnection::connection()));
  EXPECT_TRUE(app.window()->isKeyWindow());
  EXPECT_TRUE(app.adManager());
  EXPECT_GT(BBHLocalTrackDatabase::sharedDatabase()->tracks()->count(), 0u);

  log->clear();
  // A zero-length run still lets work queued for the next turn happen. With the log cleared first,
  // only that work can appear in it.
  ui.runFor(0);
  EXPECT_EQ(*log, std::vector<std::string>{"services: challenge c0ffee from the root told to the delegate"})
      << "the pushed challenge starts on the next turn";
  EXPECT_TRUE(app.challengeAcceptor());
}

TEST_F(BBHAppDelegateLaunchTest, LaunchWithoutLocationOrPushAsksForNeither) {
  launch();
  // Half a second gives delayed work a chance to run, so that the missing entries mean something.
  ui.runFor(0.5);
  EXPECT_FALSE(logged("services: location cache"));
  for (const std::string& entry : *log) EXPECT_EQ(entry.find("challenge"), std::string::npos) << entry;
}

TEST_F(BBHAppDelegateLaunchTest, PushesOfTheWrongShapeStartNoChallenge) {
  // The wrong value moves inward: first the payload itself, then "aps", then "challenge_hash".
  const id pushes[] = {
      id("not a dictionary"_ns),
      NSDictionary::dictionaryWithEntries({{"aps", "no dictionary"}}),
      NSDictionary::dictionaryWithEntries({{"aps", NSDictionary::dictionaryWithEntries({{"challenge_hash", 42}})}}),
      NSDictionary::dictionaryWithEntries({{"aps", NSDictionary::dictionaryWithEntries({{"challenge_hash", ""}})}}),
  };
  for (const id& push : pushes) {
    log->clear();
    launch(NSDictionary::dictionaryWithEntries({{UIApplicationLaunchOptionsRemoteNotificationKey, push}}));
    ui.runFor(0);
    for (const std::string& entry : *log) EXPECT_EQ(entry.find("challenge"), std::string::npos) << push->description();
    // The same payload also arrives while the application runs, a second way in that must neither
    // store a challenge nor raise an alert.
    delegate->applicationDidReceiveRemoteNotification(UIApplication::sharedApplication().get(), castRef<NSDictionary>(push));
    EXPECT_FALSE(delegate->storedChallengeID()) << push->description();
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty()) << push->description();
  }
}

TEST_F(BBHAppDelegateLaunchTest, ThePlayerIsSignedInFromTheLocalPersonAndTheLibrarysAnswer) {
  BBHAppDelegate& app = launch();
  EXPECT_FALSE(app.playerAuthenticated());
  base->authenticated = true;
  base->readyPoint();
  EXPECT_TRUE(app.playerAuthenticated()) << "the ready action asks the local person again";

  base->authenticated = false;
  base->readyPoint();
  EXPECT_FALSE(app.playerAuthenticated());
  app.vorplicationDidFinishAuthentication(""_ns);
  app.vorplicationDidFinishAuthentication(nullptr);
  EXPECT_FALSE(app.playerAuthenticated());
  // The base still answers false here, so the name alone signs the player in.
  app.vorplicationDidFinishAuthentication("kim"_ns);
  EXPECT_TRUE(app.playerAuthenticated());
  app.vorplicationDidFinishAuthentication(nullptr);
  EXPECT_TRUE(app.playerAuthenticated()) << "nothing here signs the player out";
}

TEST_F(BBHAppDelegateLaunchTest, TheDeviceTokenGoesToTheServiceAsUpperCaseHexadecimal) {
  BBHAppDelegate& app = launch();
  // 0x0a must keep its leading zero, 0xff shows the upper case, and 0x00 must not cut the token
  // short.
  const uint8_t token[] = {0x0a, 0xff, 0x00, 0x7c};
  app.applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication::sharedApplication().get(),
                                                                  NSData::dataWithBytes(token, sizeof token));
  ui.runFor(1);
  const auto tokens = serviceCallsOf("save_notification");
  // An assertion that stops the test, as the next lines index the first call.
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].parts.at("device_token"), "0AFF007C");
  EXPECT_FALSE(tokens[0].parts.at("device_id").empty());
}

TEST_F(BBHAppDelegateLaunchTest, AnAdSitsAtTheBottomCentredOnTheMenus) {
  BBHAppDelegate& app = launchToHomeScreen();
  const auto ad = makeRef<UIView>(CGRectMake(7, 9, 300, 50));
  app.adResized(ad);
  // 430 plus the height of 50 puts the lower edge at 480. The odd starting origin of (7, 9) proves
  // that the ad was moved.
  EXPECT_EQ(ad->frame().origin.y, 430);
  EXPECT_EQ(ad->frame().size.width, 300);
  EXPECT_EQ(ad->center().x, root->view()->center().x);

  app.internalAdClickedWithURL("javascript:alert(1)"_ns);
  EXPECT_TRUE(log->empty()) << "an ad opens web pages only";
  app.internalAdClickedWithURL("https://127.0.0.1/ad"_ns);
  EXPECT_TRUE(logged("root: replace content with featured https://127.0.0.1/ad over home")) << logText();
}

}  // namespace
