// What two players change: the catch-up of the trailing person and the winner's announcement.

#include "gameplay/BBHTwoPlayerRules.h"

#include <gtest/gtest.h>

#include "gameplay/BBHGame.h"
#include "gameplay/testing/SessionFixture.h"

TEST_F(BBHGameTest, TrailingPersonGetsTheCatchUpLikelihood) {
  struct Case {
    int32_t s0, s1;
    float likelihood0, likelihood1;
  };
  // 1000 / 100000 gives 0.01 and 15000 gives 0.15. 50000 would give 0.5 and 100000 would give 1,
  // so both stop at the 0.2 cap. In the tie the difference is 0, so it does not matter who counts
  // as leader.
  const Case cases[] = {
      {1000, 0, 0.0f, 0.01f},
      {0, 15000, 0.15f, 0.0f},
      {0, 50000, 0.2f, 0.0f},
      {100000, 0, 0.0f, 0.2f},
      {700, 700, 0.0f, 0.0f},
  };
  BBHGame& game = makeGame({.players = 2});
  double clock = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s0 << " against " << c.s1);
    player(game, 0).setScore(c.s0);
    player(game, 1).setScore(c.s1);
    // No case expects 0.5, so the frame must write both players' values, the leader's 0 included.
    player(game, 0).setBonusTapLikelihood(0.5f);
    player(game, 1).setBonusTapLikelihood(0.5f);
    frameAt(game, clock += 0.1);
    EXPECT_FLOAT_EQ(player(game, 0).bonusTapLikelihood(), c.likelihood0);
    EXPECT_FLOAT_EQ(player(game, 1).bonusTapLikelihood(), c.likelihood1);
  }
}

TEST_F(BBHGameTest, WinnerIsAnnouncedOnceFiveSecondsBeforeTheEnd) {
  struct Case {
    const char* name;
    Settings settings;
    int32_t s0, s1;
    const char* announced;
  };
  // A tie gives 0 because player 1 has to be strictly ahead.
  const Case cases[] = {
      {"player 1 ahead", {.players = 2}, 10, 20, "two:1,"},
      {"tie", {.players = 2}, 20, 20, "two:0,"},
      {"player 0 ahead", {.players = 2}, 30, 20, "two:0,"},
      {"challenge, opponent ahead", {.players = 2, .challenge = true}, 10, 20, "challenge:1,"},
      {"one player", {}, 10, 0, ""},
  };
  song->length = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame(c.settings);
    player(game, 0).setScore(c.s0);
    // A one-player game has no index 1 to set.
    if (game.players()->count() > 1) player(game, 1).setScore(c.s1);
    // Measured from the game's own duration, not from the song length set above.
    const double announcement = game.gameDuration() - 5.0;
    frameAt(game, announcement - 0.01);
    EXPECT_EQ(script(game, "announced"), "");
    frameAt(game, announcement);
    // This frame and the last one are near the end too; the text must not grow, since the
    // announcement is made once.
    frameAt(game, announcement + 1);
    frameAt(game, game.gameDuration());
    EXPECT_EQ(script(game, "announced"), c.announced);
  }
}
