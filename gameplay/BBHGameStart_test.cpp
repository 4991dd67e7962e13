// The start of normal, challenge and live games, and the pauses that follow.

#include "gameplay/BBHGameStart.h"

#include <gtest/gtest.h>

#include "gameplay/BBHGame.h"
#include "gameplay/testing/SessionFixture.h"
#include "platform/ui/UIAlertView.h"

// Time is moved by the fixture's clock, so the recorded moments can be compared exactly: one
// removal at 0.1 s, then the song at 0.25 s, and no alert in an ordinary game.
TEST_F(BBHGameTest, NormalStartRemovesTheLoadingViewThenStartsTheSong) {
  BBHGame& game = makeGame();
  controllerOf(game).startGame();
  ASSERT_TRUE(game.lastHitTime());
  // Starting counts as a hit, so the limit on idle time runs from here and not from an unset date.
  EXPECT_DOUBLE_EQ(game.lastHitTime()->timeIntervalSinceNow(), 0);
  time.runFor(1);
  EXPECT_EQ(application->removals, std::vector<double>{0.1});
  EXPECT_DOUBLE_EQ(song->firstAt("start"), 0.25);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(BBHGameTest, ChallengeIntroComesAfterTheSongHasStarted) {
  BBHGame& game = makeGame({.players = 2, .challenge = true});
  controllerOf(game).startGame();
  // The intro is due at 0.4 s. The two steps end at 0.39 and 0.41, just before and just after it.
  time.runFor(0.39);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  time.runFor(0.02);
  ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(UIAlertView::visibleAlerts().back()->title(), "Get Ready");
  EXPECT_DOUBLE_EQ(song->firstAt("start"), 0.25);
  // The dialog pauses the game as it appears, so the song has played for only 0.15 s by then.
  EXPECT_DOUBLE_EQ(song->firstAt("pause"), 0.4);
  EXPECT_TRUE(game.isPaused());
}

// PartyDouble records what it is asked for and answers only when the test calls go(), so the wait
// can be made as long as needed.
TEST_F(BBHGameTest, LiveGameWaitsPausedForThePartysGo) {
  auto party = makeRef<PartyDouble>();
  BBHLocalPartyController::setLetsParty([party] { return id(party); });
  BBHGame& game = makeGame({.live = true});
  controllerOf(game).startGame();
  EXPECT_TRUE(game.isPaused());
  ASSERT_EQ(song->calls.size(), 2u);
  EXPECT_EQ(song->calls[0].name, "start");
  EXPECT_EQ(song->calls[1].name, "pause");
  EXPECT_EQ(party->goTarget.lock().get(), &game);
  EXPECT_EQ(party->song, track->uniqueID()->utf8());
  // Two seconds are far beyond both delays, so the loading view would be gone by now if anything
  // had been scheduled before the go.
  time.runFor(2);
  EXPECT_TRUE(application->removals.empty());

  party->go();
  EXPECT_FALSE(game.isPaused());
  time.runFor(1);
  // The delays count from the go at 2 s: 2 + 0.1 for the loading view and 2 + 0.25 for the song,
  // which is resumed because it was already started.
  EXPECT_EQ(application->removals, std::vector<double>{2.1});
  EXPECT_DOUBLE_EQ(song->firstAt("resume"), 2.25);
}

// No party is set, so nothing could ever send a go; a game that waited here would stay paused for
// good.
TEST_F(BBHGameTest, LiveGameWithoutAPartyStartsLikeAnyOther) {
  BBHGame& game = makeGame({.live = true});
  controllerOf(game).startGame();
  EXPECT_FALSE(game.isPaused());
  time.runFor(1);
  EXPECT_DOUBLE_EQ(song->firstAt("start"), 0.25);
}

TEST_F(BBHGameTest, GoneGameForgetsThePartysGo) {
  auto party = makeRef<PartyDouble>();
  BBHLocalPartyController::setLetsParty([party] { return id(party); });
  BBHGame& game = makeGame({.live = true});
  BBHGameController& controller = controllerOf(game);
  controller.startGame();
  EXPECT_TRUE(party->goSelector);
  controller.stopGame();
  controller.teardownGame();
  // The destructor of BBHGameStart hands the party an empty selector, so this holds once teardown
  // has let the game's start object go.
  EXPECT_FALSE(party->goSelector);
}

// The second frame must still move lastFrameTime to 2.0 although nothing is rendered. Otherwise
// the first frame after a pause would see the whole pause as elapsed time.
TEST_F(BBHGameTest, PausedGameReadsItsClockButDrawsNothing) {
  BBHGame& game = makeGame();
  frameAt(game, 1.0);
  EXPECT_EQ(viewOf(game).renders, 1);
  game.pause();
  frameAt(game, 2.0);
  EXPECT_EQ(viewOf(game).renders, 1);
  EXPECT_DOUBLE_EQ(game.lastFrameTime(), 2.0);
}

TEST_F(BBHGameTest, ThirtySecondsWithoutAHitPauseWithoutAMenu) {
  BBHGame& game = makeGame();
  controllerOf(game).startGame();
  time.runFor(20);
  // The hit at 20 s restarts the count. The game is still playing at 49.9 s, well past 30 s from
  // the start, and pauses by 50.1 s.
  game.playerDidHitTapWithMargin(&player(game, 0), nullptr, 0.0f);
  time.runFor(29.9);
  EXPECT_FALSE(game.isPaused());
  time.runFor(0.2);
  EXPECT_TRUE(game.isPaused());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

// One pause of 8 s is allowed and two, 16 s together, are too many. The second pause is added to
// the total only when the game resumes, so the check just before that resume still says no.
TEST_F(BBHGameTest, LivePausesOfEightSecondsEndTheGameAtTheSecondResume) {
  BBHGame& game = makeGame({.live = true});
  BBHGameController& controller = controllerOf(game);
  controller.startGame();
  time.runFor(1);
  controller.pauseGame();
  time.runFor(8);
  controller.resumeGame();
  EXPECT_FALSE(controller.gameShouldEnd());
  time.runFor(1);
  controller.pauseGame();
  time.runFor(8);
  EXPECT_FALSE(controller.gameShouldEnd());
  controller.resumeGame();
  EXPECT_DOUBLE_EQ(game.totalPauseTime(), 16);
  EXPECT_TRUE(controller.gameShouldEnd());
  // The end is reported by a later frame and not by the resume itself, so a little time has to
  // pass.
  time.runFor(0.1);
  EXPECT_EQ(owner->ends, 1);
}

// The 60 s here are far more than the 16 s that end a live game.
TEST_F(BBHGameTest, PausesOutsideLiveGamesHaveNoLimit) {
  BBHGame& game = makeGame();
  BBHGameController& controller = controllerOf(game);
  controller.pauseGame();
  time.runFor(60);
  controller.resumeGame();
  EXPECT_FALSE(controller.gameShouldEnd());
}

TEST_F(BBHGameTest, ChallengeIntroNamesTheScoreOfTheFriendsRecording) {
  BBHGame& game = makeGame({.players = 2, .challenge = true});
  controllerOf(game).startGame();
  time.runFor(0.5);
  ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  // The opponent's running score is still 0, so the 1234 in the message must come from the
  // recording.
  EXPECT_EQ(player(game, 1).score(), 0);
  EXPECT_EQ(UIAlertView::visibleAlerts().back()->message(),
            "Your friend scored 1234 points on \"Paper Lanterns.\"\n\nThink you can do better? Use the meter at the "
            "top to gauge your progress. Good luck!");
}

// The wait for the room's go begins the game's first pause: resumed before the go, the game
// counts the seconds since its start (not since the reference date); the go ends the wait
// without counting it.
TEST_F(BBHGameTest, WaitForTheRoomsGoIsAPauseOnlyUntilTheGo) {
  struct Case {
    const char* name;
    bool goFirst;
    double paused;  // seconds counted
  };
  // Both rows expect 2 s by different routes. In the first the wait itself is the pause. In the
  // second 20 s of waiting come before the go; had they been counted, the total would be 22.
  const Case cases[] = {{"resumed before the go", false, 2}, {"the go, then a pause of 2 s", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto party = makeRef<PartyDouble>();
    BBHLocalPartyController::setLetsParty([party] { return id(party); });
    BBHGame& game = makeGame({.live = true});
    BBHGameController& controller = controllerOf(game);
    controller.startGame();
    if (c.goFirst) {
      time.runFor(20);
      party->go();
      time.runFor(1);
      controller.pauseGame();
    }
    time.runFor(2);
    controller.resumeGame();
    EXPECT_FALSE(game.isPaused());
    EXPECT_NEAR(game.totalPauseTime(), c.paused, 1e-9);
    EXPECT_FALSE(controller.gameShouldEnd());
    // The count is compared with its earlier value because both rows share one owner.
    const int endsBefore = owner->ends;
    time.runFor(1);
    EXPECT_EQ(owner->ends, endsBefore);
  }
}
