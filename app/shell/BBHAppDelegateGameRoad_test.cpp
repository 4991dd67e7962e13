/*
 * Follows a game from its start over the loading views to play and back to the menus, moving the
 * ui clock in small steps. The window's subviews are the main evidence: shield, info box and
 * spinner appear at once, the game view slides in under them, then the menus, the shield and at
 * last the spinner leave. The steps are chosen to fall between these events, so changing one
 * duration shifts the moments that the later checks look at. The other tests cover refused second
 * starts, live games, loss of focus and the shield's hold on touches.
 */
#include <gtest/gtest.h>

#include "app/shell/testing/ShellFixture.h"
#include "gameplay/BBHGameView.h"
#include "platform/runtime/Class.h"
#include "platform/ui/UIInjection.h"
#include "songs/BBHGameSettingsKeys.h"

namespace {

class BBHAppDelegateGameRoadTest : public ShellFixture {
 protected:
  // Does not run the clock, so callers see the window as it is right after the start.
  BBHAppDelegate& startGame() {
    BBHAppDelegate& app = launchToHomeScreen();
    EXPECT_TRUE(app.handleCommandURL(url("bopbop://play/paperlanterns/1")));
    return app;
  }
  // The window's subviews, named by what they are.
  std::vector<std::string> windowViews() const {
    std::vector<std::string> names;
    const Ref<BBHGameController>& controller = delegate->gameController();
    // Subviews run from back to front, so the last name in the list is the view in front.
    for (const Ref<UIView>& view : delegate->window()->subviews()) {
      if (view == root->view()) {
        names.push_back("menus");
      } else if (view == delegate->loadingView()) {
        names.push_back("shield");
      } else if (view == delegate->infoBox()) {
        names.push_back("info box");
      } else if (view == delegate->loadingSpinner()) {
        // isViewLoaded() is asked first because in UIKit reading a controller's view loads it, and
        // the check would then change what it observes.
        names.push_back("spinner");
      } else if (controller && controller->isViewLoaded() && view == controller->view()) {
        names.push_back("game");
      } else {
        // A view that is not expected appears under its class name and so shows up in the failed
        // comparison.
        names.push_back(view->objectClass()->name());
      }
    }
    return names;
  }
  using Views = std::vector<std::string>;
};

TEST_F(BBHAppDelegateGameRoadTest, TheLoadingViewsComeAndGoOnTheirTimes) {
  BBHAppDelegate& app = startGame();
  UIWindow& window = *app.window();
  EXPECT_FALSE(window.isUserInteractionEnabled()) << "touches stop at once";
  EXPECT_EQ(windowViews(), (Views{"menus", "shield", "info box", "spinner"}));
  const CGPoint centre = CGPointMake(window.bounds().size.width / 2, window.bounds().size.height / 2);
  EXPECT_EQ(app.loadingView()->center().x, centre.x);
  EXPECT_EQ(app.loadingView()->center().y, centre.y);
  EXPECT_EQ(app.infoBox()->center().y, centre.y - 25);
  EXPECT_EQ(app.loadingSpinner()->center().x, app.infoBox()->center().x);
  // The spinner's centre lies 25 points below the info box's lower edge. For a box 100 high that
  // edge is at centre.y - 25 + 50, which puts the spinner at centre.y + 50.
  EXPECT_EQ(app.loadingSpinner()->center().y, app.infoBox()->frame().origin.y + app.infoBox()->frame().size.height + 25);
  EXPECT_EQ(app.loadingSpinner()->activityIndicatorViewStyle(), UIActivityIndicatorViewStyleWhite);
  EXPECT_TRUE(app.loadingSpinner()->isAnimating());
  EXPECT_FALSE(app.gameController()->game()) << "the game is set up 0.1 s later";

  // 0.15 s after the start: past the setup at 0.1 s, but before the menus leave.
  ui.runFor(0.15);
  EXPECT_EQ(windowViews(), (Views{"game", "menus", "shield", "info box", "spinner"})) << "the game view goes under all";
  ASSERT_TRUE(app.gameController()->game());
  EXPECT_FALSE(app.gameController()->gameView()->shouldPreloadTextures()) << "preloading is only for the setup";
  EXPECT_EQ(app.gameController()->gameSettings()->objectForKey("infoView"), id(app.infoBox()));
  EXPECT_TRUE(log->empty()) << logText();

  // 0.25 s after the start.
  ui.runFor(0.1);
  EXPECT_EQ(windowViews(), (Views{"game", "shield", "info box", "spinner"})) << "the menus leave, the spinner in front";
  EXPECT_EQ(*log, std::vector<std::string>{"root: let go of screens"});
  // The view's alpha is already at its final value while the fade runs, so the spinner is still
  // among the subviews.
  EXPECT_EQ(app.loadingSpinner()->alpha(), 0) << "fading out";
  EXPECT_FALSE(window.isUserInteractionEnabled());

  // 0.35 s after the start, when the shield and the info box have left together and touches work
  // again.
  ui.runFor(0.1);
  EXPECT_EQ(windowViews(), (Views{"game", "spinner"})) << "the game lifts the shield 0.1 s after its start";
  EXPECT_TRUE(window.isUserInteractionEnabled());
  EXPECT_FALSE(app.loadingView());

  // 1.25 s after the start. The fade began no later than 0.25 s, so its one second is over.
  ui.runFor(0.9);
  EXPECT_EQ(windowViews(), (Views{"game"})) << "the spinner's 1.0 s fade has ended";
}

TEST_F(BBHAppDelegateGameRoadTest, TheWayBackBringsTheMenusAndThePostGameSummary) {
  BBHAppDelegate& app = startGame();
  // Two seconds are well past the loading and the spinner's fade, so the log cleared next holds
  // nothing but the way back.
  ui.runFor(2);
  log->clear();
  const Ref<BBHGameController> controller = app.gameController();
  // The end is carried out as the clock runs, hence the short run before the checks.
  controller->setGameShouldEnd(true);
  ui.runFor(0.1);
  EXPECT_EQ(*log, (std::vector<std::string>{"root: home button work-around", "root: post-game summary"}));
  EXPECT_EQ(windowViews(), (Views{"menus"}));
  EXPECT_EQ(app.gameController(), controller) << "the last game's controller stays until the next game";
  EXPECT_TRUE(app.handleCommandURL(url("bopbop://play/paperlanterns/2"))) << "the next game may start";
}

TEST_F(BBHAppDelegateGameRoadTest, AGameStartWhileOneLoadsOrRunsIsIgnored) {
  BBHAppDelegate& app = startGame();
  EXPECT_FALSE(app.handleCommandURL(url("bopbop://play/paperlanterns/2"))) << "loading";
  const Ref<BBHLoadingShieldView> shield = app.loadingView();
  ui.runFor(1);
  const Ref<BBHGameController> running = app.gameController();
  EXPECT_FALSE(app.handleCommandURL(url("bopbop://play/paperlanterns/2"))) << "running";
  // Calls the start directly, past the URL command, to show that the start itself also ignores a
  // second game.
  app.startGameWithSettings(running->gameSettings());
  ui.runFor(0.3);
  EXPECT_EQ(app.gameController(), running) << "the running game keeps its controller";
  EXPECT_FALSE(app.loadingView()) << "no second shield";
  // The refused URLs asked for level 2, so a 1 here shows that the running game's settings were
  // not replaced.
  EXPECT_EQ(castRef<NSNumber>(running->gameSettings()->objectForKey(kBBHGameDifficultyLevel))->integerValue(), 1);
}

TEST_F(BBHAppDelegateGameRoadTest, ALiveGameLeftEarlyReportsAnAbortedScoreAndGoesBackToItsRoom) {
  BBHAppDelegate& app = launchToHomeScreen();
  const Ref<BBHTrack> track = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("paperlanterns"_ns);
  // These settings are built by hand because a live game needs the live flag and the room
  // information. The room's id, 7, has to come back in the log below.
  app.startGameWithSettings(NSDictionary::dictionaryWithEntries(
      {{kBBHGameTrack, track},
       {kBBHGameDifficultyLevel, 1},
       {kBBHGameNumberOfPlayers, 1},
       {kBBHGameLiveEnabled, true},
       {"liveRoomInfo", NSDictionary::dictionaryWithEntries({{"id", 7}})}}));
  ui.runFor(2);
  log->clear();
  app.gameController()->setGameShouldEnd(true);
  ui.runFor(0.1);
  // The order counts: the aborted score is reported before any screen changes, and the live room
  // takes the place of the post-game summary.
  EXPECT_EQ(*log, (std::vector<std::string>{"services: live score aborted", "root: home button work-around",
                                            "services: live room 7 over home",
                                            "root: replace content with live room 7 over home"}));
}

TEST_F(BBHAppDelegateGameRoadTest, LosingTheFocusPausesTheRunningGame) {
  BBHAppDelegate& app = startGame();
  ui.runFor(2);
  // Losing the focus pauses the game and raises the pause menu without any input from the player.
  UIInjection::focus(false);
  EXPECT_TRUE(app.gameController()->game()->isPaused());
  ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u) << "the pause menu";
  UIInjection::focus(true);
  EXPECT_TRUE(app.gameController()->game()->isPaused()) << "becoming active leaves the menu to the player";
}

TEST_F(BBHAppDelegateGameRoadTest, TheShieldSwallowsTouches) {
  // Counts the touches that reach it, standing in for whatever lies under the shield.
  struct Recorder : UIView {
    using UIView::UIView;
    void touchesBeganWithEvent(NSSet*, UIEvent*) override { ++touches; }
    int touches = 0;
  };
  const auto window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  const auto under = makeRef<Recorder>(CGRectMake(0, 0, 320, 480));
  window->addSubview(under);
  window->makeKeyAndVisible();
  // The tap without the shield comes first. It proves that touches do reach the recorder, so an
  // unchanged count later can be put down to the shield.
  UIInjection::tap(1, CGPointMake(100, 100));
  EXPECT_EQ(under->touches, 1);
  const auto shield = makeRef<BBHLoadingShieldView>(nullptr);
  // The shield is given the window's full size, because a touch outside its frame would go to the
  // view below.
  shield->setFrame(CGRectMake(0, 0, 320, 480));
  window->addSubview(shield);
  UIInjection::tap(2, CGPointMake(100, 100));
  EXPECT_EQ(under->touches, 1) << "nothing under the shield hears of it";
  // Takes the window made key above off the screen when the test is done with it.
  window->setHidden(true);
}

}  // namespace
