// What the theme script asks of the game to build its scene: each addition finds its parent and
// its player, joins the tree at once or at the next update, and the touch areas it sets.

#include "gameplay/BBHGameScriptOperations.h"

#include <gtest/gtest.h>

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/EntityByClassName.h"
#include "gameplay/testing/ScriptFixture.h"
#include "platform/foundation/NSLogCapture.h"
#include "songs/BBHLocalTrackDatabase.h"

// The script walks its own tree as the last step of setupGame, so found lists what was attached
// before any update. The meter and the rank are probed with the rest, which makes their absence
// from found part of the result and not a gap in the script.
constexpr char kStage[] = R"lua(
function setupGame()
  game:addScene({ name = "Game" })
  game:addLayer({ name = "Score", scenePath = "Game" })
  game:addSprite({ name = "Sprite", scenePath = "Game/Score" })
  game:addLayer({ name = "Columns", scenePath = "Game" })
  -- A lane takes no entity keys; the script names it.
  game:addColumn({ scenePath = "Game/Columns", player = 0 }).name = "Lane"
  game:addStreakMeter({ name = "Meter", scenePath = "Game/Score", player = 0, bright = true })
  game:addLiveRankDisplay({ name = "Rank", scenePath = "Game/Score", player = 0 })
  found = ""
  for _, path in ipairs({ "Game", "Game/Score", "Game/Score/Sprite", "Game/Columns/Lane", "Game/Score/Meter",
                          "Game/Score/Rank" }) do
    if game:childAtPath(path) ~= nil then found = found .. path .. "," end
  end
end
function addLater()
  game:addSprite({ name = "Late", scenePath = "Game/Score" })
  game:addColumn({ scenePath = "Game/Columns" }).name = "LateLane"
end
)lua";

// Two rules are held here. While setupGame runs, scenes, layers, sprites and columns are in the
// tree as soon as they are added, so a later line can name them in a scenePath; the meter and the
// rank join at the update that follows. Once setup is over, sprites and columns wait for an update
// as well.
TEST_F(BBHGameScriptTest, SetupAttachesScenesLayersSpritesAndColumnsAtOnceAndTheRestAtTheNextUpdate) {
  BBHGame& game = makeGame(kStage);
  EXPECT_EQ(global(game, "found"), "Game,Game/Score,Game/Score/Sprite,Game/Columns/Lane,");
  EXPECT_FALSE(game.childAtPath("Game/Score/Meter"));
  game.updateWithTimeDeltaTime(0.1, 0.1);
  EXPECT_TRUE(game.childAtPath("Game/Score/Meter"));
  EXPECT_TRUE(game.childAtPath("Game/Score/Rank"));

  // These are the same two operations that attached at once during setup. The checks before the
  // update matter as much as those after it: they would fail if a late sprite or column went
  // straight into the tree.
  call(game, "addLater");
  EXPECT_FALSE(game.childAtPath("Game/Score/Late"));
  EXPECT_FALSE(game.childAtPath("Game/Columns/LateLane"));
  game.updateWithTimeDeltaTime(0.2, 0.1);
  EXPECT_TRUE(game.childAtPath("Game/Score/Late"));
  EXPECT_TRUE(game.childAtPath("Game/Columns/LateLane"));
}

// The script mixes parents that exist, a scene path that leads nowhere and no scene path at all.
// The refused layer is passed through tostring, so the test can read the text "nil"; a plain nil
// would leave the global unset.
constexpr char kParents[] = R"lua(
function setupGame()
  game:addScene({ name = "Game" })
  game:addLayer({ name = "Score", scenePath = "Game" })
  lost = tostring(game:addLayer({ name = "Lost", scenePath = "Game/Nowhere" }))
  game:addSprite({ name = "Stray", scenePath = "Game/Nowhere" })
  game:addColumn({ player = 1 }).name = "Own"
  game:addScoreDisplay({ name = "Points", player = 1, property = "score" })
  game:addScoreDisplay({ name = "Run", player = 1, property = "streak" })
  game:addScoreDisplay({ name = "Times", player = 0, property = "multiplier" })
  game:addScoreDisplay({ name = "Loose", player = 0, property = "speed" })
  game:addStreakMeter({ name = "Dim", player = 1, bright = false })
  game:addStreakMeter({ name = "Bright", player = 1, bright = true })
  game:addChallengeMeter({ name = "Versus" })
end
)lua";

TEST_F(BBHGameScriptTest, EachAdditionFindsItsParentAndItsPlayer) {
  NSLogCapture log;
  BBHGame& game = makeGame(kParents, {.players = 2});
  // A path that leads nowhere is treated differently by kind: the layer is refused, with a log
  // line and nil for the script, while the sprite with the same path is still made and ends up
  // directly under the game.
  EXPECT_TRUE(log.contains("ERROR: Layer with no parent scene! "));
  EXPECT_EQ(global(game, "lost"), "nil");
  game.updateWithTimeDeltaTime(0.1, 0.1);
  BBHGamePlayer& first = player(game, 0);
  BBHGamePlayer& second = player(game, 1);

  EXPECT_EQ(game.childNamed("Stray")->parent().get(), &game);
  // With no scene path a column becomes a child of its player. It is also entered in that player's
  // columns, and both routes must lead to the same object, hence the comparison of pointers.
  // Player 0 asked for no column and must have an empty list.
  const Ref<BBHGameEntity> own = second.childNamed("Own");
  ASSERT_TRUE(own);
  ASSERT_EQ(second.columns()->count(), 1u);
  EXPECT_EQ(second.columns()->objectAtIndex(0).get(), own.get());
  EXPECT_EQ(own->valueForKey("playerIndex")->description(), "1");
  EXPECT_EQ(first.columns()->count(), 0u);

  // The parent used when no scene path is given depends on the entity: a score display goes to the
  // layer at "Game/Score", but the streak meters and the challenge meter below go to the game
  // itself.
  const Ref<BBHGameEntity> score = game.childAtPath("Game/Score");
  EXPECT_EQ(second.scoreDisplay()->parent().get(), score.get());
  EXPECT_EQ(second.scoreDisplay()->name()->utf8(), "Points");
  EXPECT_EQ(second.streakDisplay()->name()->utf8(), "Run");
  EXPECT_EQ(first.multiplierDisplay()->name()->utf8(), "Times");
  // Player 0 asked for "multiplier" and "speed" only. "speed" matches none of the three displays a
  // player holds, so "Loose" must not turn up in the score or the streak place.
  EXPECT_FALSE(first.scoreDisplay());
  EXPECT_FALSE(first.streakDisplay());

  // The bright flag alone decides which of the two places a streak meter fills, so one player can
  // hold both at once.
  EXPECT_EQ(second.dimStreakMeter()->name()->utf8(), "Dim");
  EXPECT_EQ(second.brightStreakMeter()->name()->utf8(), "Bright");
  EXPECT_EQ(second.brightStreakMeter()->parent().get(), &game);
  EXPECT_EQ(first.challengeMeter()->name()->utf8(), "Versus");
  // "Versus" names no player. One meter is made and both players hold that same object, so a
  // change made through one player is seen through the other.
  EXPECT_EQ(second.challengeMeter().get(), first.challengeMeter().get());
  EXPECT_EQ(first.challengeMeter()->parent().get(), &game);
}

// A display whose property is not one the player shows is still made and returned, so script lines
// that go on using it work. It just never gets a parent.
TEST_F(BBHGameScriptTest, DisplayOfAnotherPropertyStaysOutOfTheTree) {
  BBHGame& game = makeGame(R"lua(
function setupGame() loose = game:addScoreDisplay({ name = "Loose", property = "speed" }) end
function check() orphan = loose.name .. " " .. tostring(loose.parent == nil) end
)lua");
  // The update comes before the check because a pending addition would be attached by it. Without
  // this frame a missing parent would prove nothing.
  game.updateWithTimeDeltaTime(0.1, 0.1);
  call(game, "check");
  EXPECT_EQ(global(game, "orphan"), "Loose true");
}

// Every class the operations name is registered now; a theme's entity still fails soft when a
// class is missing or cannot make an entity.
TEST_F(BBHGameScriptTest, AClassThatCannotMakeAnEntityMakesNothingWithOneLogLine) {
  // Two ways to fail: no class is known by the name, or the class is found but lacks the
  // initializer. Each has wording of its own, followed by the operation that asked.
  struct Case {
    const char* className;
    const char* logged;
  } const cases[] = {
      {"BBHNoSuchEntity", "BBHNoSuchEntity is not available in this game yet; addThing: made nothing"},
      {"NSString", "NSString does not answer initWithGame:settings:; addThing: made nothing"},
  };
  BBHGame& game = makeGame("function setupGame() end\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    NSLogCapture log;
    // The helper is called directly, with "addThing:" as the operation's name, because no real
    // operation names these classes. The same name has to come back in the log line.
    EXPECT_FALSE(makeEntityOfClassNamed(c.className, kEntityInitializer, "addThing:", game.gameController(),
                                        NSDictionary::dictionary()));
    // This has to be an ASSERT, since the next line reads the first entry and would run off an
    // empty list.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
  }
}

// The layer exists in each of the games made here, so a missing parent comes from the number of
// people and not from a missing layer.
TEST_F(BBHGameScriptTest, FeedbackEntitiesJoinTheFeedbackLayerExceptWithTwoPeople) {
  for (const PlayerCountCase& c : kPlayerCounts) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame(
        "function setupGame() game:addScene({ name = \"Game\" }) "
        "game:addLayer({ name = \"FeedbackLayer\", scenePath = \"Game\" }) end\n",
        c.kind);
    // The test keeps its own reference to the entity, so its parent can still be read when the
    // game has not taken it in.
    const auto flash = makeRef<BBHGameEntity>();
    game.addFeedbackEntity(flash);
    game.updateWithTimeDeltaTime(0.1, 0.1);
    EXPECT_EQ(flash->parent().get(), c.twoPeople ? nullptr : game.childAtPath("Game/FeedbackLayer").get());
  }
}

// The callback adds up note numbers and not calls: a total of 36 means that note 36 fired once,
// where two calls would give 72. The "or 0" in the script keeps a total if the text is run again
// in the same Lua state.
TEST_F(BBHGameScriptTest, OnlyNotesMappedDuringSetupFire) {
  NSLogCapture log;
  BBHGame& game = makeGame(R"lua(
kicks = kicks or 0
snares = snares or 0
function onKick(note) kicks = kicks + note.note end
function onSnare(note) snares = snares + 1 end
function setupGame()
  game:mapNoteToFunction({ note = 36, callback = "onKick" })
  game:mapNoteToFunction({ note = 40 })
end
function mapLater() game:mapNoteToFunction({ note = 38, callback = "onSnare" }) end
)lua");
  EXPECT_TRUE(log.contains("mapNoteToFunction: needs a note number and a callback name"));
  call(game, "mapLater");
  // Ten frames are drawn, not nine: adding 0.1 ten times gives slightly less than 1.0 in a double,
  // so the loop runs once more.
  for (double t = 0.1; t < 1.0; t += 0.1) game.updateWithTimeDeltaTime(t, 0.1);
  EXPECT_EQ(game.luaContext()->valueForKey("kicks")->description(), "36");
  EXPECT_EQ(game.luaContext()->valueForKey("snares")->description(), "0");
}

// The script reads its values after setting them, in the same function, so the getters must see
// the new values before any frame is drawn. The checks after it read the same settings from the
// C++ side.
TEST_F(BBHGameScriptTest, ScriptSetsTheGamesTouchAreasAndFeelAndReadsItsValues) {
  const Ref<BBHTrack> listed = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(track->uniqueID());
  ASSERT_TRUE(listed);
  // The track is locked before the game is made because setupGame unlocks it during makeGame. The
  // last check looks at this same object, so the unlock has to reach the database's own track and
  // not a copy.
  listed->setLocked(true);
  BBHGame& game = makeGame(R"lua(
function setupGame()
  game:setTapAndHoldThresholdDuration(0.5)
  game:setDefaultTapHitRadius(70)
  game:setUseDefaultFeedback(true)
  game:setUseQuasarFeedback(true)
  game:setPlayerTouchRect({ player = 1, rect = { 0, 10, 320, 150 } })
  game:setGameControlsRect({ 0, 160, 320, 40 })
  game:setStatusBarHidden(true)
  game:unlockTrack(game.track.uniqueID)
  values = string.format("%d %d %s %s %s %s %s %g %g %s %s %d", game.engineVersion, game.numberOfPlayers,
                         tostring(game.challengeMode), tostring(game.isOnlineGame), tostring(game.shakesDisabled),
                         tostring(game.isPaused), tostring(game.havocMode), game.defaultTapHitRadius,
                         game.tapAndHoldThresholdDuration, tostring(game.useDefaultFeedback),
                         tostring(game.useQuasarFeedback), game.players.n)
  first = game.firstPlayer.playerNumber
  time = game.gameTime
end
)lua",
                           {.players = 2});
  // The fields follow the order of the format call: 70 and 0.5 are the radius and the duration set
  // above, and the two "true" after them are the feedback switches. The closing 1 is
  // game.players.n with two players, so it is not their count.
  EXPECT_EQ(global(game, "values"), "2500 2 false false true false false 70 0.5 true true 1");
  EXPECT_EQ(game.luaContext()->valueForKey("first")->description(), "0");
  EXPECT_EQ(game.luaContext()->valueForKey("time")->description(), "0");
  EXPECT_DOUBLE_EQ(game.tapAndHoldThresholdDuration(), 0.5);
  EXPECT_FLOAT_EQ(game.defaultTapHitRadius(), 70.0f);
  EXPECT_TRUE(game.useDefaultFeedback());
  EXPECT_TRUE(game.useQuasarFeedback());
  // The Lua list is taken as x, y, width and height, in that order.
  EXPECT_EQ(player(game, 1).touchRect(), CGRectMake(0, 10, 320, 150));
  EXPECT_EQ(controller->gameView()->gameControlsRect(), CGRectMake(0, 160, 320, 40));
  EXPECT_FALSE(listed->isLocked());
}

// One fault per call: three numbers in place of four, a player that does not exist, and text where
// a number belongs. A bad rectangle is dropped whole, so the good numbers beside "top" are not
// used either.
TEST_F(BBHGameScriptTest, MalformedRectanglesChangeNothing) {
  BBHGame& game = makeGame(R"lua(
function setupGame()
  game:setPlayerTouchRect({ player = 0, rect = { 0, 10, 320 } })
  game:setPlayerTouchRect({ player = 5, rect = { 0, 10, 320, 150 } })
  game:setGameControlsRect({ 0, "top", 320, 40 })
end
)lua");
  // These are the areas a game has without a script: the controls take the top 280 of a 320 by 480
  // screen and the player the 200 below them.
  EXPECT_EQ(player(game, 0).touchRect(), CGRectMake(0, 280, 320, 200));
  EXPECT_EQ(controller->gameView()->gameControlsRect(), CGRectMake(0, 0, 320, 280));
}

// The player places the display under "Game/Score"; the script's scene path, or else the game,
// is where it stays, whatever the order in which the parents update.
TEST_F(BBHGameScriptTest, LiveRankDisplayStaysWhereTheScriptPutsIt) {
  struct Case {
    const char* name;
    const char* scenePath;  // nullptr: none
    const char* parentPath;  // "": the game
  };
  const Case cases[] = {
      {"a scene path of its own", "Game/Rank", "Game/Rank"},
      {"the score layer", "Game/Score", "Game/Score"},
      {"no scene path", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The piece is spliced into the Lua table after "player = 0", for example as: , scenePath =
    // "Game/Rank". For the null case the key is left out altogether, which is not the same as
    // passing an empty path.
    const std::string path = c.scenePath ? std::string(", scenePath = \"") + c.scenePath + "\"" : "";
    BBHGame& game = makeGame(R"lua(
function setupGame()
  game:addScene({ name = "Game" })
  game:addLayer({ name = "Rank", scenePath = "Game" })
  game:addLayer({ name = "Score", scenePath = "Game" })
  game:addLiveRankDisplay({ name = "Rank Text", player = 0)lua" + path + R"lua( })
end
)lua", {.live = true});
    // Four frames pass (0.1 to 0.4), so a display that was moved after its first attachment would
    // be caught.
    for (double t = 0.1; t < 0.5; t += 0.1) game.updateWithTimeDeltaTime(t, 0.1);
    const Ref<BBHGameEntity>& display = player(game, 0).liveRankDisplay();
    ASSERT_TRUE(display);
    // An empty parentPath has a zero as its first character, which selects the game itself as the
    // expected parent.
    const Ref<BBHGameEntity> parent = *c.parentPath ? game.childAtPath(c.parentPath) : Ref<BBHGameEntity>(&game);
    EXPECT_EQ(display->parent(), parent);
  }
}
