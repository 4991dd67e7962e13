/*
 * Drives the app delegate through a song challenge and through its purchase and log-out alerts,
 * then compares the doubles' log, the stored fields and the externally opened URLs. A push enters
 * through UIInjection, the question comes out as a UIAlertView, and the button pressed either
 * forgets the challenge or starts it, which leaves an acceptor on the delegate. The acceptor goes
 * when it cancels or hands over game settings. Alerts and the shared application are reached
 * through statics, so a test that raises several alerts clears them between steps.
 */
#include <gtest/gtest.h>

#include "app/shell/testing/ShellFixture.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UIModalPanel.h"

namespace {

class BBHAppDelegateChallengesTest : public ShellFixture {
 protected:
  // Both entries sit one level down, under "aps", the key in which Apple's push payloads carry the
  // alert.
  static Ref<NSDictionary> push(const char* challengeID, const char* message) {
    return NSDictionary::dictionaryWithEntries(
        {{"aps", NSDictionary::dictionaryWithEntries({{"challenge_hash", challengeID}, {"alert", message}})}});
  }
  void receive(const Ref<NSDictionary>& payload) { UIInjection::remoteNotification(payload); }
  // EXPECT does not stop the test, so a wrong count is recorded and a value still comes back: null
  // when no alert is up, the last one when there are several.
  static Ref<UIAlertView> onlyAlert() {
    const auto shown = UIAlertView::visibleAlerts();
    EXPECT_EQ(shown.size(), 1u);
    return shown.empty() ? nullptr : shown.back();
  }
  std::vector<std::string> openedURLs() const { return UIApplication::sharedApplication()->externallyOpenedURLs(); }
};

TEST_F(BBHAppDelegateChallengesTest, APushDuringAGameIsKeptUntilTheHomeScreenAsksAndNoForgetsIt) {
  BBHAppDelegate& app = launchToHomeScreen();
  ASSERT_TRUE(app.handleCommandURL(url("bopbop://play/paperlanterns/1")));
  // One second takes the game past its loading, so the push arrives during play.
  ui.runFor(1);
  receive(push("abc", "Kim challenges you"));
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty()) << "nobody is asked in the middle of a game";
  EXPECT_EQ(textOrNil(app.storedChallengeID()), "abc");

  // The game has not ended at this point. The method asks whenever it is called with a challenge
  // stored; holding the question back during play is the push handler's part.
  app.checkForStoredChallenge();
  const Ref<UIAlertView> question = onlyAlert();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->title(), "Challenge");
  EXPECT_EQ(question->message(), "Kim challenges you");
  EXPECT_EQ(question->buttonTitleAtIndex(question->cancelButtonIndex()), "No");
  EXPECT_EQ(question->buttonTitleAtIndex(1), "Yes");
  // Index 0 is No, as Yes sits at 1. The answer has to clear the stored message as well as the
  // identifier.
  question->pressButtonAtIndex(0);
  EXPECT_FALSE(app.storedChallengeID());
  EXPECT_FALSE(app.storedChallengeMsg());
  ui.runFor(0.5);
  app.checkForStoredChallenge();
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty()) << "an answered challenge is not asked again";
  // Pressing Yes writes this kind of line to the log, so its absence shows that No started
  // nothing.
  EXPECT_FALSE(logged("services: challenge abc from the root told to the delegate"));
}

TEST_F(BBHAppDelegateChallengesTest, APushWithoutAGameIsAskedAtOnceAndYesStartsIt) {
  BBHAppDelegate& app = launchToHomeScreen();
  receive(push("xyz", "Play me"));
  const Ref<UIAlertView> question = onlyAlert();
  ASSERT_TRUE(question);
  question->pressButtonAtIndex(1);
  // The whole log is compared, so Yes may cause no other call that the doubles record.
  EXPECT_EQ(*log, std::vector<std::string>{"services: challenge xyz from the root told to the delegate"});
  EXPECT_FALSE(app.storedChallengeID());
  ASSERT_TRUE(app.challengeAcceptor());
  app.challengeDidCancel(app.challengeAcceptor());
  EXPECT_FALSE(app.challengeAcceptor());
}

TEST_F(BBHAppDelegateChallengesTest, AnAcceptedChallengeStartsItsGameAndDropsTheAcceptor) {
  BBHAppDelegate& app = launchToHomeScreen();
  // Goes straight to the start, without a push or a question, and still leaves an acceptor.
  app.startChallengeWithId("c1"_ns);
  const id acceptor = app.challengeAcceptor();
  ASSERT_TRUE(acceptor);
  const auto settings = NSDictionary::dictionaryWithEntries(
      {{"track", BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("paperlanterns"_ns)},
       {"level", 2},
       {"numberOfPlayers", 1}});
  app.challengeShouldBeginWithGameSettings(acceptor, settings);
  EXPECT_FALSE(app.challengeAcceptor());
  EXPECT_TRUE(app.loadingView()) << "the challenge's game is loading";
}

TEST_F(BBHAppDelegateChallengesTest, PurchaseButtonsOpenTheirWebLinksOnly) {
  const std::string storeLink = "https://store.bopbop.invalid/";
  // `press` is the index of the button to press and `opened` is what must then have been opened.
  // Null and a plain string both give the default texts and the store link, on the left button as
  // well as the right. A link of the wrong type, the number 3, counts as absent and also falls
  // back to the store link, whereas a string with a scheme other than http or https opens nothing
  // at all.
  struct Case {
    const char* name;
    id info;
    std::string title, message, left, right;
    NSInteger press;
    std::vector<std::string> opened;
  } cases[] = {
      {"defaults", nullptr, "Purchase", "This song is part of one of our premium games.", "Cancel", "Purchase", 0,
       {storeLink}},
      {"not a dictionary", id("offer"_ns), "Purchase", "This song is part of one of our premium games.", "Cancel",
       "Purchase", 1, {storeLink}},
      {"the service's links",
       NSDictionary::dictionaryWithEntries(
           {{"title", "Get it"},
            {"description", "In the other game"},
            {"leftButton", NSDictionary::dictionaryWithEntries({{"title", "Later"}, {"url", "https://127.0.0.1/left"}})},
            {"rightButton", NSDictionary::dictionaryWithEntries({{"title", "Buy"}, {"url", "http://127.0.0.1/right"}})}}),
       "Get it", "In the other game", "Later", "Buy", 1, {"http://127.0.0.1/right"}},
      {"a left link that is no web page",
       NSDictionary::dictionaryWithEntries(
           {{"leftButton", NSDictionary::dictionaryWithEntries({{"url", "file:///etc/passwd"}})}}),
       "Purchase", "This song is part of one of our premium games.", "Cancel", "Purchase", 0, {}},
      {"a link of the wrong type",
       NSDictionary::dictionaryWithEntries({{"leftButton", NSDictionary::dictionaryWithEntries({{"url", 3}})}}),
       "Purchase", "This song is part of one of our premium games.", "Cancel", "Purchase", 0, {storeLink}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list of opened URLs belongs to the shared application, so a new one lets each case
    // compare the whole list.
    UIApplication::resetSharedApplication();
    BBHAppDelegate& app = launchToHomeScreen();
    // Setting the value is enough to raise the alert; no separate call shows it.
    app.setValueForKey(c.info, "purchaseInfo");
    const Ref<UIAlertView> alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), c.title);
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), c.left);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), c.right);
    alert->pressButtonAtIndex(c.press);
    EXPECT_EQ(openedURLs(), c.opened);
    // An alert left up would make the next round's onlyAlert() count two.
    UIModalPanel::removeAllPanels();
  }
}

TEST_F(BBHAppDelegateChallengesTest, AnswersClearBothAlertFlags) {
  services->facebookLoggedIn = true;
  BBHAppDelegate& app = launchToHomeScreen();
  app.suggestPurchase(nullptr);
  onlyAlert()->pressButtonAtIndex(0);
  UIModalPanel::removeAllPanels();
  app.handleCommandURL(url("bopbop://facebookconnect"));
  onlyAlert()->pressButtonAtIndex(0);
  EXPECT_EQ(*log, std::vector<std::string>{"services: facebook logout"}) << "the purchase flag did not outlive its answer";
  // The one URL is the store link opened by the first alert's left button. Had the purchase flag
  // stayed set, button 0 of the second alert could have been taken for another purchase answer and
  // opened a second link.
  EXPECT_EQ(openedURLs().size(), 1u);
}

}  // namespace
