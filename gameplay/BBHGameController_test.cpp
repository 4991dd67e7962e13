/*
 * Checks the controller's life cycle, alerts, heartbeat and reports on virtual time, with a test
 * game and views that draw nothing. The fixture's controller makes a TestGame that writes calls
 * such as setup, start and finish into a shared log, so a test can check their order and number.
 * Most tests start a game, move the clock by a number of beats, and then read the log, the visible
 * alerts and what the owner heard. The owner stops the controller when the end is reported, unless
 * a test turns that off. One test at the end uses the plain controller with its real view.
 */
#include "gameplay/BBHGameController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gameplay/BBHAutomatedGamePlayer.h"
#include "gameplay/testing/ChallengeRecording.h"
#include "gameplay/testing/TestGame.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/MPVolumeSettings.h"
#include "platform/ui/UIModalPanel.h"
#include "scene/BBHScene.h"

// ---- doubles of the game's later parts, reached by name ----

class TestGameView : public BBHGameView {
  BOPBOP_CLASS(TestGameView, BBHGameView)
  bool initWithFrame(CGRect frame) override {  // no GL surface: nothing is drawn here
    // The frame is kept because the setup test compares it with the application frame.
    setFrame(frame);
    return true;
  }
  // Counts in place of the real loading, so tests can tell that setup loads once and that a second
  // teardown unloads nothing.
  void loadResources() override { ++loads; }
  void unloadResources() override { ++unloads; }
  int loads = 0;
  int unloads = 0;
};

BOPBOP_REGISTER(TestGameView) {}

// A view that refuses to be made, as one does without a GL context.
class RefusedGameView : public BBHGameView {
  BOPBOP_CLASS(RefusedGameView, BBHGameView)
  bool initWithFrame(CGRect) override { return false; }
};

BOPBOP_REGISTER(RefusedGameView) {}

namespace {

// Replaces the two things the controller makes, its view and its game, through the virtual methods
// meant for that.
class TestGameController : public BBHGameController {
 public:
  explicit TestGameController(std::vector<std::string>* log) : log_(log) {}
  Class* gameViewClass() const override { return viewClass; }
  // Hides the base accessor to spare tests a cast. The static_cast holds because makeGame below
  // makes nothing but a TestGame, and it passes null through after teardown.
  TestGame* game() const { return static_cast<TestGame*>(BBHGameController::game().get()); }

 protected:
  Ref<BBHGame> makeGame(const Ref<NSDictionary>& settings) override {
    return makeRef<TestGame>(this, settings, log_);
  }

 private:
  std::vector<std::string>* log_;

 public:
  // Must be changed before the view is first asked for, since loadView reads it at that moment.
  Class* viewClass = TestGameView::staticClass();
};

// The application delegate's part: hears of the end and stops the game.
class GameOwner : public NSObject, public BBHGameControllerDelegate {
 public:
  // Keeps every report in a list, so a second one would show as a second entry.
  void gameDidEndCompleted(BBHGameController* controller, bool completed) override {
    ends.push_back(completed);
    // Runs inside the controller's tick, so stopping from within a beat is exercised as well.
    if (stopsGame) controller->stopGame();
  }
  std::vector<bool> ends;
  bool stopsGame = true;
};

class BBHGameControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The volume panel belongs to the process and not to the controller, so one left open by an
    // earlier test is closed first.
    MPVolumeSettingsAlertHide();
    controller->setDelegate(owner);
  }
  void TearDown() override {
    for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    // Panels still fading out hold their windows until their timer, which no test waits for.
    UIModalPanel::removeAllPanels();
    // Ends the heartbeat of tests that leave their game running.
    controller->stopGame();
  }

  TestGame& startGame() {
    controller->setupGameWithSettings(NSDictionary::dictionaryWithEntries({{"level", 2}}));
    controller->startGame();
    // The reference is good only while the controller holds the game, so it must not be used after
    // teardownGame.
    return *controller->game();
  }
  // n heartbeats, ending half-way to the next.
  void heartbeats(int n) { time.runFor((n + 0.5) * BBHGameController::kHeartbeatInterval); }

  Ref<UIAlertView> onlyAlert() {
    const auto alerts = UIAlertView::visibleAlerts();
    // An ASSERT cannot be used in a function that returns a value, so a missing alert comes back
    // as null and callers check for it.
    EXPECT_EQ(alerts.size(), 1u);
    return alerts.empty() ? nullptr : alerts.back();
  }
  std::vector<std::string> buttons(const Ref<UIAlertView>& alert) {
    std::vector<std::string> titles;
    for (NSInteger i = 0; i < alert->numberOfButtons(); ++i) titles.push_back(alert->buttonTitleAtIndex(i));
    return titles;
  }
  void showPauseMenu() { controller->displayGameControlsOnBehalfOfGameView(controller->gameView().get()); }

  // Declared first so that virtual time is in place before the controller exists and outlasts it.
  VirtualTimeScope time;
  // The controller keeps a pointer to this, so it is declared before the controller and destroyed
  // after it.
  std::vector<std::string> log;
  Ref<TestGameController> controller = makeRef<TestGameController>(&log);
  // The controller holds its delegate weakly; this reference keeps the owner alive.
  Ref<GameOwner> owner = makeRef<GameOwner>();
};

TEST_F(BBHGameControllerTest, HeartbeatIsAThirtiethInSinglePrecision) {
  EXPECT_NEAR(BBHGameController::kHeartbeatInterval, 0.0333333350718021, 1e-16);
  // The double-precision value is about 1.7e-9 shorter, so this fails if the constant is ever
  // computed in double.
  EXPECT_NE(BBHGameController::kHeartbeatInterval, 1.0 / 30);
  TestGame& game = startGame();
  // The single-precision thirtieth is a little long: the 30th beat falls just after 1 s.
  time.runFor(1.0);
  // Thirty intervals make about 1.00000005 s, so at 1 s only 29 beats have come; the next
  // 0.0000001 s takes the clock past the thirtieth.
  EXPECT_EQ(game.ticks, 29);
  time.runFor(0.0000001);
  EXPECT_EQ(game.ticks, 30);
}

TEST_F(BBHGameControllerTest, SetupLoadsTheViewAndStartIsAnnounced) {
  std::vector<std::string> seen;
  auto center = NSNotificationCenter::defaultCenter();
  std::vector<id> observers;
  for (const char* name : {BBHGameWillStartNotificationName, BBHGameDidStartNotificationName}) {
    observers.push_back(center->addObserverForNameObjectUsingBlock(std::string(name), nullptr, [&](NSNotification* note) {
      // The suffix is added only if the notification's object is the controller's game, so the
      // comparison below checks the object along with the name.
      seen.push_back(note->name()->utf8() + (note->object() == id(controller->game()) ? " (game)" : ""));
      // Written to the game's log too, which shows where the notifications fall between the game's
      // own setup and start.
      log.push_back(note->name()->utf8());
    }));
  }
  controller->setupGameWithSettings(NSDictionary::dictionaryWithEntries({{"level", 2}}));
  const auto view = castRef<TestGameView>(controller->view());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->loads, 1);
  EXPECT_EQ(view->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_EQ(view->delegate(), id(controller));
  EXPECT_EQ(castRef<NSNumber>(controller->game()->settings()->objectForKey("level"))->intValue(), 2);
  controller->startGame();
  EXPECT_EQ(log, (std::vector<std::string>{"setup", BBHGameWillStartNotificationName, "start",
                                           BBHGameDidStartNotificationName}));
  EXPECT_EQ(seen, (std::vector<std::string>{"BBHGameWillStartNotificationName (game)",
                                            "BBHGameDidStartNotificationName (game)"}));
  // The blocks hold this test's locals.
  for (const id& observer : observers) center->removeObserver(observer.get());
}

TEST_F(BBHGameControllerTest, EndGameEndsAtTheNextHeartbeatReportedOnce) {
  TestGame& game = startGame();
  // Moves the clock 3.5 intervals, about 0.117 s: three beats and no fourth.
  heartbeats(3);
  showPauseMenu();
  const auto menu = onlyAlert();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->title(), "Game Paused");
  EXPECT_EQ(menu->message(), "");
  EXPECT_EQ(menu->tag(), 1);
  EXPECT_EQ(buttons(menu), (std::vector<std::string>{"End Game", "Volume", "Resume"}));
  EXPECT_TRUE(game.isPaused());

  // Index 0 only raises the flag; the finish and the report wait for the beat further down.
  menu->pressButtonAtIndex(0);
  EXPECT_TRUE(controller->gameShouldEnd());
  EXPECT_TRUE(owner->ends.empty());  // not before the heartbeat
  EXPECT_TRUE(game.isPaused());
  heartbeats(1);
  EXPECT_EQ(owner->ends, (std::vector<bool>{true}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "finish"), 1);
  // The owner's stop comes from inside the report, hence after "finish".
  EXPECT_EQ(log.back(), "stop");  // the owner stopped it: no more heartbeats
  const int ticks = game.ticks;
  heartbeats(5);
  EXPECT_EQ(game.ticks, ticks);
}

TEST_F(BBHGameControllerTest, EndIsReportedOnceEvenWhenTheOwnerLetsItRun) {
  // With the timer left running, every later beat finds the time past the duration, and only the
  // completed flag holds back a second report.
  owner->stopsGame = false;
  TestGame& game = startGame();
  game.duration = 0.5;  // the song runs out after 15 heartbeats
  heartbeats(15);
  EXPECT_TRUE(owner->ends.empty());
  heartbeats(1);
  EXPECT_EQ(owner->ends, (std::vector<bool>{true}));
  heartbeats(30);
  EXPECT_EQ(owner->ends.size(), 1u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "finish"), 1);
}

TEST_F(BBHGameControllerTest, PauseMenuTextsComeFromTheStringTable) {
  TemporaryHome folder;
  const std::string resources = folder.file("resources");
  std::filesystem::create_directories(resources + "/en.lproj");
  // "End Game" and "Resume" are left out on purpose: a text without an entry comes back as its
  // English key.
  PropertyListFile::writeToFileAtomically(
      NSDictionary::dictionaryWithEntries({{"Game Paused", "Pause"}, {"Volume", "Lautst\u00e4rke"}}),
      resources + "/en.lproj/Localizable.strings", true);
  NSBundle::setMainBundlePath(resources);
  startGame();
  showPauseMenu();
  // Changed before the assertions because the menu's texts were looked up when it was shown, and a
  // failed ASSERT_TRUE would leave the test with the folder's path still set.
  NSBundle::setMainBundlePath("");
  const auto menu = onlyAlert();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->title(), "Pause");
  EXPECT_EQ(buttons(menu), (std::vector<std::string>{"End Game", "Lautst\u00e4rke", "Resume"}));
}

TEST_F(BBHGameControllerTest, VolumePanelClosedBringsTheMenuBackStillPaused) {
  TestGame& game = startGame();
  showPauseMenu();
  // Pressing Volume closes the menu, so no alert is visible until a beat finds the panel gone.
  onlyAlert()->pressButtonAtIndex(1);
  EXPECT_TRUE(MPVolumeSettingsAlertIsVisible());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  heartbeats(10);  // the panel is still up
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

  MPVolumeSettingsAlertHide();
  heartbeats(1);
  const auto menu = onlyAlert();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->tag(), 1);
  EXPECT_TRUE(game.isPaused());
  EXPECT_EQ(std::count(log.begin(), log.end(), "resume"), 0);
  // The first beat cleared the request, so later ones must not stack further menus.
  heartbeats(5);  // once only
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);

  menu->pressButtonAtIndex(2);
  EXPECT_FALSE(game.isPaused());
}

TEST_F(BBHGameControllerTest, PausedGameKeepsItsTimeAndDoesNotEndByTime) {
  TestGame& game = startGame();
  game.duration = 0.2;
  heartbeats(2);
  controller->pauseGame();
  controller->pauseGame();  // a second pause is not passed on
  // Thirty beats are about a second, five times the duration, so the game would end here if its
  // time went on while paused.
  heartbeats(30);
  EXPECT_TRUE(owner->ends.empty());
  EXPECT_EQ(std::count(log.begin(), log.end(), "pause"), 1);
  controller->resumeGame();
  controller->resumeGame();
  EXPECT_EQ(std::count(log.begin(), log.end(), "resume"), 1);
  heartbeats(5);
  EXPECT_EQ(owner->ends, (std::vector<bool>{true}));
}

TEST_F(BBHGameControllerTest, ModalAlertPausesUntilDismissed) {
  TestGame& game = startGame();
  controller->showModalAlertPausingGameWithTitleBodyDismissButtonCaption("Title", "Body", "OK");
  const auto alert = onlyAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), 3);
  EXPECT_EQ(alert->title(), "Title");
  EXPECT_EQ(alert->message(), "Body");
  EXPECT_EQ(buttons(alert), (std::vector<std::string>{"OK"}));
  EXPECT_TRUE(game.isPaused());
  // The single button has index 0, which would mean End Game in the pause menu; under the modal
  // tag it resumes.
  alert->pressButtonAtIndex(0);
  EXPECT_FALSE(game.isPaused());
}

TEST_F(BBHGameControllerTest, ResignActiveShowsTheMenuOnlyForARunningGame) {
  controller->resignActive();  // no game
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

  TestGame& game = startGame();
  controller->pauseGame();
  controller->resignActive();  // paused
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  controller->resumeGame();

  controller->resignActive();  // running
  ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  EXPECT_TRUE(game.isPaused());
  // Index 2 is Resume, which gets the game running again for the completed case below.
  UIAlertView::visibleAlerts()[0]->pressButtonAtIndex(2);

  // The owner must not stop the game here, so that the last resignActive meets one that has ended
  // but was not stopped.
  owner->stopsGame = false;
  controller->setGameShouldEnd(true);
  heartbeats(1);
  ASSERT_EQ(owner->ends.size(), 1u);
  controller->resignActive();  // completed
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(BBHGameControllerTest, TeardownHappensOnce) {
  startGame();
  // Held here because teardown takes the view away from the controller, and its counters are read
  // afterwards.
  const auto view = castRef<TestGameView>(controller->view());
  const auto window = makeRef<UIView>();
  // Gives the view a parent, without which the superview check below would prove nothing.
  window->addSubview(view);
  controller->stopGame();
  controller->teardownGame();
  EXPECT_FALSE(controller->game());
  EXPECT_FALSE(controller->isViewLoaded());
  EXPECT_FALSE(view->superview());
  EXPECT_EQ(view->unloads, 1);
  controller->teardownGame();
  EXPECT_EQ(view->unloads, 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "teardown"), 1);
  // The whole log is compared, so an extra call or a changed order fails too.
  EXPECT_EQ(log, (std::vector<std::string>{"setup", "start", "stop", "teardown"}));
}

TEST_F(BBHGameControllerTest, ChallengeIntroNamesTheScoreToBeat) {
  TestGame& game = startGame();
  controller->showChallengeIntroDialog();  // not a challenge
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

  game.challenge = true;
  // The real opponent, which has scored nothing yet, with the recording of its 1234 points.
  const auto opponent = makeRef<BBHAutomatedGamePlayer>(nullptr, challengeRecording(1234));
  opponent->setScore(0);
  // The first player can be a bare object, as the dialog reads only the one at index 1.
  game.playerList = NSArray::arrayWithVector({makeRef<NSObject>(), opponent});
  game.song = makeRef<BBHTrack>();
  // The dialog reads the title by key, so the message also shows that the track answers to that
  // name.
  game.song->setTitle(NSString::stringWithUTF8String("Neon Nights"));
  controller->showChallengeIntroDialog();
  const auto alert = onlyAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Get Ready");
  EXPECT_EQ(alert->message(),
            "Your friend scored 1234 points on \"Neon Nights.\"\n\nThink you can do better? Use the meter at the top "
            "to gauge your progress. Good luck!");
  EXPECT_EQ(buttons(alert), (std::vector<std::string>{"Start Game"}));
  EXPECT_EQ(alert->tag(), 3);
  EXPECT_TRUE(game.isPaused());
  alert->pressButtonAtIndex(0);
  EXPECT_FALSE(game.isPaused());
}

TEST_F(BBHGameControllerTest, HavocModeTellsTheScript) {
  TestGame& game = startGame();
  controller->enterHavocMode();
  EXPECT_TRUE(game.havocMode());
  // As the last entry, the call shows that the script is told after the mode has been entered.
  EXPECT_EQ(log.back(), "call playerReachedScoreMultiplier");
  ASSERT_EQ(game.lastArguments->count(), 2u);
  EXPECT_EQ(game.lastArguments->objectAtIndex(0), id(controller));
  EXPECT_EQ(castRef<NSNumber>(game.lastArguments->objectAtIndex(1))->doubleValue(), 8.0);
  game.lastArguments = nullptr;  // it holds the controller, which holds the game
  controller->exitHavocMode();
  EXPECT_FALSE(game.havocMode());
}

TEST_F(BBHGameControllerTest, HeartbeatUpdatesTheGamesTree) {
  TestGame& game = startGame();
  const auto mover = makeRef<BBHGameEntity>(nullptr);
  // At 30 units a second, three beats of about 1/30 s move it by 3, the x position expected below.
  mover->setVel({30, 0, 0});
  game.addChild(mover);
  heartbeats(3);  // attached at the first, moved at each
  EXPECT_EQ(mover->gameController(), id(controller));
  EXPECT_FLOAT_EQ(mover->pos().x, 3);
}

TEST_F(BBHGameControllerTest, LeakReportListsLiveEntities) {
  NSLogCapture captured;
  // This test sets up no game, so the entities reported later are just the scenes made below.
  controller->reportLeaks();  // nothing alive
  EXPECT_TRUE(captured.lines().empty());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

  // The vector keeps both scenes alive while the report counts them; they share a class and so
  // make one line.
  const auto scenes = std::vector<Ref<BBHScene>>{makeRef<BBHScene>(), makeRef<BBHScene>()};
  controller->reportLeaks();
  EXPECT_EQ(captured.lines(), (std::vector<std::string>{"LEAKS:\nBBHScene : 2\n"}));
  const auto alert = onlyAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Leaks!");
  EXPECT_EQ(alert->message(), "BBHScene : 2\n");
  EXPECT_EQ(buttons(alert), (std::vector<std::string>{"I Will Fix It Now"}));
  EXPECT_EQ(alert->tag(), 2);
  // Under the pause menu's tag index 0 would end the game, so the flag is checked to show that the
  // tag decides.
  alert->pressButtonAtIndex(0);  // ignored
  EXPECT_FALSE(controller->gameShouldEnd());
}

TEST_F(BBHGameControllerTest, MemoryWarningIsLogged) {
  NSLogCapture captured;
  controller->didReceiveMemoryWarning();
  EXPECT_EQ(captured.lines(), (std::vector<std::string>{"-[BBHGameController didReceiveMemoryWarning]"}));
}

TEST(BBHGameControllerView, DefaultViewIsAGameView) {
  const auto controller = makeRef<BBHGameController>();
  // The first request for the view loads it, so neither settings nor a game are needed.
  const auto view = controller->gameView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->className(), "BBHGameView");
  EXPECT_EQ(view->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_EQ(controller->currentFrameRate(), 20);
}

TEST_F(BBHGameControllerTest, WithoutAViewTheGameStillRunsAndEnds) {
  // Set before startGame, whose setup is the first to ask for the view.
  controller->viewClass = RefusedGameView::staticClass();
  TestGame& game = startGame();
  EXPECT_FALSE(controller->isViewLoaded());
  heartbeats(3);
  EXPECT_EQ(game.ticks, 3);
  EXPECT_EQ(controller->currentFrameRate(), 0);
  // Put past the duration by hand, since a time equal to it would not end the game.
  game.time = game.duration + 1;
  heartbeats(1);
  EXPECT_EQ(owner->ends, std::vector<bool>{true});
  // With no view loaded, teardown stops after the game's own part.
  controller->teardownGame();
  EXPECT_EQ(log.back(), "teardown");
}

}  // namespace
