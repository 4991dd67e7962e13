/*
 * Checks how the app delegate turns command URLs into actions. A URL enters through
 * handleCommandURL or applicationHandleOpenURL, and its bool answer is compared with the traces it
 * leaves: log lines, URLs opened outside, alerts and a loading view. Until the home screen is up
 * an incoming URL is kept, and handleLaunchURL runs it later. The download tests go on to the
 * service's answer, set under "downloadableTrack", which plays the installed song or asks the root
 * to download. The two tests that loop over URLs rebuild the fixture after each case, since a
 * started game or a replaced screen would affect the next one.
 */
#include <gtest/gtest.h>

#include "app/shell/testing/ShellFixture.h"
#include "net/Networking/BBHDownloadableItem.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/PropertyListFile.h"
#include "songs/ChartArchive.h"

namespace {

class BBHAppDelegateCommandsTest : public ShellFixture {
 protected:
  std::vector<std::string> openedURLs() const { return UIApplication::sharedApplication()->externallyOpenedURLs(); }
  // "title / message" of each alert shown.
  static std::vector<std::string> alerts() {
    std::vector<std::string> shown;
    for (const auto& alert : UIAlertView::visibleAlerts()) shown.push_back(alert->title() + " / " + alert->message());
    return shown;
  }
};

// One URL and the traces it should leave; a field left out means that nothing of that kind
// happens. `answer` does not tell whether the command acted: popup, externalurl and challenge do
// their work and still return false, while a play that starts a game and a playliveroom with an
// argument return true.
struct CommandCase {
  const char* url;
  bool answer;
  std::vector<std::string> effects;  // the doubles' log
  std::vector<std::string> opened = {};
  std::vector<std::string> alerts = {};
  // Read from the loading view, which is there as soon as a start is accepted, without running the
  // clock.
  bool gameStarts = false;
};

// Command names match in any case (PLAY, FullScreenURL), but the scheme must be in lower case, so
// BOPBOP is refused. For play, a level that is not a number reads as 0 and starts the game, which
// is why "many" succeeds, while 5 and -1 are refused. In the same way the live room "lobby"
// becomes room 0.
TEST_F(BBHAppDelegateCommandsTest, EachCommandAnswersAndActsOnItsArguments) {
  // The page commands differ when their argument is not http or https: fullscreenurl and
  // minibrowserurl still present a screen, with a nil page, while externalurl opens nothing. A
  // popup's argument is message, three underscores, title. A plus becomes a space before the
  // percent escapes are decoded, so "Just+a%2Bmessage" reads "Just a+message" and keeps the
  // escaped plus. Without underscores the title is empty, and a malformed escape such as "%es"
  // shows no alert.
  const CommandCase cases[] = {
      {"bopbop://play/paperlanterns/2", true, {}, {}, {}, true},
      {"bopbop://PLAY/paperlanterns", true, {}, {}, {}, true},
      {"bopbop://play/paperlanterns/many", true, {}, {}, {}, true},
      {"bopbop://play/paperlanterns/5", false, {}},
      {"bopbop://play/paperlanterns/-1", false, {}},
      {"bopbop://play/nosuchsong/1", false, {}},
      {"bopbop://play", false, {}},
      {"bopbop://play/", false, {}},
      {"BOPBOP://play/paperlanterns/1", false, {}},
      {"other://play/paperlanterns/1", false, {}},
      {"bopbop://fullscreenurl/http://127.0.0.1/page?a=1", false,
       {"services: featured http://127.0.0.1/page?a=1 over home", "root: replace content with featured "
                                                                 "http://127.0.0.1/page?a=1 over home"}},
      {"bopbop://FullScreenURL/https://127.0.0.1/x", false,
       {"services: featured https://127.0.0.1/x over home", "root: replace content with featured https://127.0.0.1/x over home"}},
      {"bopbop://fullscreenurl/file:///etc/passwd", false,
       {"services: featured nil over home", "root: replace content with featured nil over home"}},
      {"bopbop://minibrowserurl/https://127.0.0.1/m", false,
       {"services: browser https://127.0.0.1/m", "root: present browser https://127.0.0.1/m"}},
      {"bopbop://minibrowserurl/javascript:alert(1)", false,
       {"services: browser nil", "root: present browser nil"}},
      {"bopbop://externalurl/http://127.0.0.1/out", false, {}, {"http://127.0.0.1/out"}},
      {"bopbop://EXTERNALURL/HTTPS://127.0.0.1/out", false, {}, {"HTTPS://127.0.0.1/out"}},
      {"bopbop://externalurl/file:///etc/passwd", false, {}},
      {"bopbop://externalurl/bopbop://play/paperlanterns/1", false, {}},
      {"bopbop://externalurl", false, {}},
      {"bopbop://popup/Hello+there%21___Greetings", false, {}, {}, {"Greetings / Hello there!"}},
      {"bopbop://popup/Just+a%2Bmessage", false, {}, {}, {" / Just a+message"}},
      {"bopbop://popup/bad%escape", false, {}},
      {"bopbop://challenge/abc123", false, {"services: challenge abc123 from the root told to the delegate"}},
      {"bopbop://challenge", false, {}},
      {"bopbop://facebookconnect", false, {"services: facebook login"}},
      {"bopbop://playliveroom/42", true,
       {"services: live room 42 over home", "root: replace content with live room 42 over home"}},
      {"bopbop://playliveroom/lobby", true,
       {"services: live room 0 over home", "root: replace content with live room 0 over home"}},
      {"bopbop://playliveroom", false, {}},
      {"bopbop://download", false, {}},
      {"bopbop://somethingelse/1", false, {}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.url);
    // The expected effects name the screen that lies under the new one ("over home"), so the
    // content must carry this name in each round.
    root->content = makeRef<ShellTestScreen>("home");
    BBHAppDelegate& app = launchToHomeScreen();
    NSLogCapture quiet;
    EXPECT_EQ(app.handleCommandURL(url(c.url)), c.answer);
    EXPECT_EQ(*log, c.effects) << logText();
    EXPECT_EQ(openedURLs(), c.opened);
    EXPECT_EQ(alerts(), c.alerts);
    EXPECT_EQ(bool(app.loadingView()), c.gameStarts);
    // The list of visible alerts is static and not a member of the fixture, so an alert left up
    // could turn up in the next case's alerts().
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    // The pair gives the next case a new log, root and delegate. SetUp comes last, so that the
    // TearDown which GoogleTest runs after the test body again has a fixture to take down.
    TearDown();
    SetUp();
    UIApplication::resetSharedApplication();
  }
}

// A missing level gives the song's first level, 1, whereas "zero" and "0" both give 0. That 0 is
// passed on in the settings as it is and not raised to 1.
TEST_F(BBHAppDelegateCommandsTest, PlayChoosesTheLevelFromItsArgumentOrTheSongsFirstLevel) {
  struct Case {
    const char* url;
    NSInteger level;
  } cases[] = {{"bopbop://play/paperlanterns/3", 3},
               {"bopbop://play/paperlanterns", 1},
               {"bopbop://play/paperlanterns/zero", 0},
               {"bopbop://play/paperlanterns/0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    BBHAppDelegate& app = launchToHomeScreen();
    ASSERT_TRUE(app.handleCommandURL(url(c.url)));
    // The game is set up 0.1 s after the start, so 0.15 s is enough for the controller to hold its
    // settings.
    ui.runFor(0.15);
    const Ref<NSDictionary>& settings = app.gameController()->gameSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(castRef<NSNumber>(settings->objectForKey("level"))->integerValue(), c.level);
    EXPECT_EQ(castRef<NSNumber>(settings->objectForKey("numberOfPlayers"))->integerValue(), 1);
    // Without the player's preference the entry is absent, not present as false.
    EXPECT_FALSE(settings->objectForKey("shakesDisabled"));
    EXPECT_TRUE(settings->objectForKey("infoView"));
    TearDown();
    SetUp();
  }
}

TEST_F(BBHAppDelegateCommandsTest, PlayRefusesALevelTheSongHasNoChartFor) {
  // The song with only its level-2 chart left.
  const std::string song = home.path() + "/Documents/Tracks/twolevels.track";
  // The song is written before the launch, so that the track database can find it.
  std::filesystem::create_directories(song);
  // The info.plist is copied unchanged from another song, yet the track is looked up as
  // "twolevels" below, so the identifier comes from the folder's name.
  std::filesystem::copy_file(resources + "/Tracks/paperlanterns.track/info.plist", song + "/info.plist");
  const Ref<NSData> all = FileData::dataWithContentsOfFile(resources + "/Tracks/paperlanterns.track/taptrack.bbh2_track");
  const auto charts = chart_archive::chartsFromData(all);
  ASSERT_TRUE(charts);
  // The dictionary's key is the level, so the chart has to stay under 2. Under another key it
  // would count as the chart of another level.
  const auto onlyTwo = NSDictionary::dictionaryWithObjectForKey(charts->objectForKey(id(NSNumber::numberWithInt(2))),
                                                                NSNumber::numberWithInt(2));
  ASSERT_TRUE(FileData::writeDataToFile(chart_archive::archivedCharts(onlyTwo), song + "/taptrack.bbh2_track", true));

  BBHAppDelegate& app = launchToHomeScreen();
  ASSERT_TRUE(BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("twolevels"_ns));
  EXPECT_FALSE(app.handleCommandURL(url("bopbop://play/twolevels/1")));
  EXPECT_FALSE(app.handleCommandURL(url("bopbop://play/twolevels/0"))) << "level 0 plays level 1's chart";
  EXPECT_FALSE(app.handleCommandURL(url("bopbop://play/twolevels"))) << "the first level offered is 1";
  // None of the three refusals may leave a loading view behind.
  EXPECT_FALSE(app.loadingView());
  // The accepted start comes last, because while a game loads any further play command is refused
  // whatever its level.
  EXPECT_TRUE(app.handleCommandURL(url("bopbop://play/twolevels/2")));
}

TEST_F(BBHAppDelegateCommandsTest, ShakesAreLeftOutWhenThePlayerConvertsThemToTaps) {
  // Set before the URL is handled, because the preference is turned into a settings entry when the
  // game starts.
  NSUserDefaults::standardUserDefaults()->setBoolForKey(true, "kBBHConvertShakesToTaps");
  BBHAppDelegate& app = launchToHomeScreen();
  ASSERT_TRUE(app.handleCommandURL(url("bopbop://play/paperlanterns/1")));
  ui.runFor(0.15);
  const auto shakesDisabled = castRef<NSNumber>(app.gameController()->gameSettings()->objectForKey("shakesDisabled"));
  // The null test comes first, so a missing entry fails the expectation and is not dereferenced.
  EXPECT_TRUE(shakesDisabled && shakesDisabled->boolValue());
}

TEST_F(BBHAppDelegateCommandsTest, AURLBeforeTheHomeScreenWaitsForIt) {
  // launch() stops before the home screen is up, unlike launchToHomeScreen(), and that is the
  // state in which URLs are kept.
  BBHAppDelegate& app = launch();
  // Drops what the launch itself logged, so that the empty log below speaks for the URL alone.
  log->clear();
  UIApplication* application = UIApplication::sharedApplication().get();
  // True here means that the URL was kept. The same command handled at once returns false, as
  // further down.
  EXPECT_TRUE(app.applicationHandleOpenURL(application, url("bopbop://challenge/early")));
  EXPECT_TRUE(log->empty()) << logText();
  // There is one slot for an early URL and the latest takes it, so "early" never runs.
  EXPECT_TRUE(app.applicationHandleOpenURL(application, url("bopbop://challenge/later")));
  EXPECT_EQ(textOrNil(app.launchURL()->absoluteString()), "bopbop://challenge/later") << "one early URL is kept";

  // Runs the kept URL and empties the slot; from here on applicationHandleOpenURL passes commands
  // on directly.
  app.handleLaunchURL();
  EXPECT_EQ(*log, std::vector<std::string>{"services: challenge later from the root told to the delegate"});
  EXPECT_FALSE(app.launchURL());
  log->clear();
  EXPECT_FALSE(app.applicationHandleOpenURL(application, url("bopbop://challenge/now")));
  EXPECT_EQ(*log, std::vector<std::string>{"services: challenge now from the root told to the delegate"})
      << "once the home screen is up, URLs are handled at once";

  log->clear();
  EXPECT_FALSE(app.applicationHandleOpenURL(application, url("mailto:someone@127.0.0.1")));
  EXPECT_EQ(*log, std::vector<std::string>{"base: open mailto:someone@127.0.0.1"}) << "other schemes go to the base";
}

TEST_F(BBHAppDelegateCommandsTest, ALaunchURLInTheOptionsStartsItsGameOnceTheHomeScreenIsUp) {
  // A URL in the launch options waits like one that arrives early: the launch starts no game, and
  // handleLaunchURL does.
  BBHAppDelegate& app = launch(NSDictionary::dictionaryWithEntries(
      {{UIApplicationLaunchOptionsURLKey, url("bopbop://play/paperlanterns/1")}}));
  EXPECT_FALSE(app.loadingView());
  app.handleLaunchURL();
  EXPECT_TRUE(app.loadingView());
}

TEST_F(BBHAppDelegateCommandsTest, FacebookWhenConnectedOffersToLogOut) {
  services->facebookLoggedIn = true;
  BBHAppDelegate& app = launchToHomeScreen();
  EXPECT_FALSE(app.handleCommandURL(url("bopbop://facebookconnect")));
  const auto shown = UIAlertView::visibleAlerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->title(), "Connected with Facebook");
  EXPECT_EQ(shown[0]->message(), "You are already connected with Facebook.");
  EXPECT_EQ(shown[0]->tag(), BBHAppDelegate::kFacebookAlertTag);
  // Button 1 is OK and button 0 logs out. One alert takes one answer, so the command is sent a
  // second time to try the other button.
  shown[0]->pressButtonAtIndex(1);
  EXPECT_TRUE(log->empty()) << "OK keeps the session";
  app.handleCommandURL(url("bopbop://facebookconnect"));
  // Takes the newest alert, as the one already answered may still be in the list.
  UIAlertView::visibleAlerts().back()->pressButtonAtIndex(0);
  EXPECT_EQ(*log, std::vector<std::string>{"services: facebook logout"});
}

TEST_F(BBHAppDelegateCommandsTest, DownloadAsksTheServiceForASongItCannotPlayOffline) {
  BBHAppDelegate& app = launchToHomeScreen();
  // The answer is false although a request goes out, because no game starts yet.
  EXPECT_FALSE(app.handleCommandURL(url("bopbop://download/newsong")));
  // The request reaches the service as the clock runs, so counting calls before this would be too
  // early.
  ui.runFor(1);
  const auto asked = serviceCallsOf("get_track");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].signatureMatches);
  // Compares the values of the request's parts and ignores their names, so it shows that the
  // identifier was sent without fixing the name of its field.
  const bool named = std::any_of(asked[0].parts.begin(), asked[0].parts.end(),
                                 [](const auto& part) { return part.second == "newsong"; });
  EXPECT_TRUE(named);
}

TEST_F(BBHAppDelegateCommandsTest, TheServicesSongIsPlayedWhenInstalledAndNewEnoughElseDownloaded) {
  BBHAppDelegate& app = launchToHomeScreen();
  // The version is read from the installed song, so `installed + 1` stays exactly one newer
  // whatever the bundled song says.
  const NSInteger installed = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("paperlanterns"_ns)->version();
  auto item = [](const char* songID, NSInteger version) {
    return makeRef<BBHDownloadableItem>(NSDictionary::dictionaryWithEntries(
        {{kBBHDownloadableItemUniqueIdentifierKey, songID}, {kBBHDownloadableItemVersionKey, version}}));
  };
  // The installed song is played when its version is at least the one the service names: an equal
  // version plays, one higher downloads. A song that is not installed is downloaded, and a null
  // answer does nothing as long as no song was asked for.
  struct Case {
    id answer;
    std::vector<std::string> effects;
  } cases[] = {
      {item("paperlanterns", installed), {"root: play paperlanterns"}},
      {item("paperlanterns", installed + 1), {"root: download"}},
      {item("newsong", 1), {"root: download"}},
      {nullptr, {}},
  };
  for (const Case& c : cases) {
    log->clear();
    app.setValueForKey(c.answer, "downloadableTrack");
    EXPECT_EQ(*log, c.effects) << (c.answer ? c.answer->description() : "nil");
  }
  // The delegate remembers the identifier asked for. The same null that had no effect in the table
  // now falls back to the installed song.
  app.handleCommandURL(url("bopbop://download/paperlanterns"));
  // Leaves out what the command itself logged, so the check sees the effect of the answer alone.
  log->clear();
  app.setValueForKey(nullptr, "downloadableTrack");
  EXPECT_EQ(*log, std::vector<std::string>{"root: play paperlanterns"}) << "no item: the installed song asked for";
}

}  // namespace
