// The game clock: song time that never runs back, the duration and the time past the song.

#include "gameplay/BBHGameClock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gameplay/BBHGame.h"
#include "gameplay/testing/SessionFixture.h"
#include "platform/audio/AudioTestSongs.h"
#include "platform/foundation/NSLogCapture.h"

// Games with their real song player.
class BBHGameSongTest : public BBHGameTest {};

TEST_F(BBHGameTest, ClockThatJumpsBackKeepsThePreviousFrameTime) {
  BBHGame& game = makeGame();
  const Ref<BBHGameEntity> mover = addPath(game, "Mover");
  mover->setVel({10, 0, 0});
  // The first frame has no earlier one to measure from, so its step is 0 and the mover stays put;
  // the next step, 0.5 s at speed 10, takes it to 5.
  frameAt(game, 5.0);
  frameAt(game, 5.5);
  EXPECT_FLOAT_EQ(mover->pos().x, 5.0f);
  frameAt(game, 4.0);
  EXPECT_DOUBLE_EQ(game.gameTime(), 5.5);
  EXPECT_DOUBLE_EQ(game.lastFrameTime(), 5.5);
  EXPECT_FLOAT_EQ(mover->pos().x, 5.0f);
  // The step is measured from the 5.5 that was kept, not from the 4.0 that was read: 0.5 s at
  // speed 10 adds 5.
  frameAt(game, 6.0);
  EXPECT_FLOAT_EQ(mover->pos().x, 10.0f);
  frameAt(game, -1.0);
  EXPECT_DOUBLE_EQ(game.gameTime(), 6.0);
}

TEST_F(BBHGameTest, DurationAddsAQuarterSecondAndFiveMoreForTwoPlayers) {
  song->length = 100;
  BBHGame& one = makeGame();
  EXPECT_DOUBLE_EQ(one.gameDuration(), 100.25);
  // The duration is 100.25, so 98.25 is exactly 2 s before it and does not count yet.
  frameAt(one, 98.25);
  EXPECT_FALSE(one.gameDidReachEndOfSong());
  frameAt(one, 98.26);
  EXPECT_TRUE(one.gameDidReachEndOfSong());
  EXPECT_DOUBLE_EQ(makeGame({.players = 2}).gameDuration(), 105.25);
}

TEST_F(BBHGameTest, UnplayableSongEndsTheGameAtTheFirstHeartbeat) {
  const char* names[] = {"song that cannot be opened", "song of no length"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Stays nil in the first pass, which is the song that cannot be opened.
    Ref<TestSongPlayer> silent;
    if (name == names[1]) {
      silent = makeRef<TestSongPlayer>();
      silent->length = 0;
    }
    NSLogCapture log;
    BBHGame& game = makeGame({}, silent);
    // Both passes share the owner's count, so each compares with the value it found.
    const int endsBefore = owner->ends;
    controllerOf(game).startGame();
    time.runFor(0.05);
    EXPECT_EQ(owner->ends, endsBefore + 1);
    EXPECT_FALSE(game.gameDidReachEndOfSong());
    time.runFor(1);
    EXPECT_EQ(owner->ends, endsBefore + 1);
  }
}

TEST_F(BBHGameSongTest, RealSongRunsTheGameToItsEnd) {
  const std::filesystem::path audio = audio_test::makeSong(track->trackPath()->utf8(), 2.5);
  ASSERT_FALSE(audio.empty());
  BBHGame& game = makeGame({}, nullptr);
  controllerOf(game).startGame();
  time.runFor(1.25);
  EXPECT_NEAR(game.gameTime(), 1.0, 2.0 / 30);
  time.runFor(5);
  EXPECT_EQ(owner->ends, 1);
  EXPECT_TRUE(game.gameDidReachEndOfSong());
}

TEST_F(BBHGameSongTest, ClockRunsOnPastAPlayedOutSongExceptWhilePaused) {
  song->length = 100;
  BBHGame& game = makeGame();
  // The clock must see the song running in one frame, or it would take the later standstill for a
  // song that has not begun and add nothing.
  song->start();
  frameAt(game, 99.0);
  song->running = false;  // played out: the player's clock stays where the song ended
  time.runFor(0.1);
  // The first frame after the song stops only takes a starting reading, so the 0.1 s before it is
  // not counted; the next 0.1 s is, giving 99.1.
  frameAt(game, 99.0);
  time.runFor(0.1);
  frameAt(game, 99.0);
  EXPECT_NEAR(game.gameTime(), 99.1, 1e-9);
  game.pause();
  time.runFor(5);
  // This paused frame adds nothing but renews the reading, so the 5 s are dropped and only the 0.2
  // s after the resume are added: 99.1 becomes 99.3.
  frameAt(game, 99.0);
  game.resume();
  time.runFor(0.2);
  frameAt(game, 99.0);
  EXPECT_NEAR(game.gameTime(), 99.3, 1e-9);
}
