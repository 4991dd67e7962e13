// The background light effects of the game.

#include "gameplay/BBHBackgroundLights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gameplay/BBHGame.h"
#include "gameplay/testing/SessionFixture.h"
#include "platform/foundation/NSNumber.h"
#include "scene/BBHShader.h"
#include "scene/BBHSprite.h"

// Checks the light effects through whole game frames rather than by calling them directly. Each
// test builds a game, sets streaks or feedback settings, puts an entity at the path the effect
// looks up, runs frameAt and then reads back rotation, alpha, colour or shader parameters. The
// entity and the streaks have to be in place before the frame, because the effect reads them while
// the frame runs. Light colours are the exception: they change at the hit or when the settings
// arrive, so they are read without a frame.
TEST_F(BBHGameTest, DiscoLightsSwingWithTheStreakAndTheTempo) {
  struct Case {
    NSInteger tempo;
    float angle;  // at 0.125 s with an average streak of 30 (s = 0.5)
  };
  // The angle is 60 · sin(2π · f · t). At t = 0.125, f = 1 gives sin(π/4), about 42.4, while f = 2
  // gives a quarter turn and so the full 60. The row with tempo 0 also shows that a song without a
  // tempo still yields a finite angle.
  const Case cases[] = {
      {120, 60.0f * std::sin(float(M_PI) / 4)},  // f = 1
      {60, 60.0f},                               // f = 2
      {40, 60.0f},                               // under one beat a second: as 60
      {0, 60.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    track = makeTrack({.tempo = double(c.tempo)});
    BBHGame& game = makeGame({.players = 2});
    player(game, 0).setCurrentStreak(20);
    // The odd sum makes the rounding visible: the half is dropped, so the average counts as 30 and
    // not 30.5.
    player(game, 1).setCurrentStreak(41);  // 61 / 2 = 30
    const Ref<BBHGameEntity> lights = addPath(game, "Game/Background/DiscoLights");
    frameAt(game, 0.125);
    EXPECT_NEAR(lights->rotation().z, c.angle, 1e-3);
    EXPECT_FLOAT_EQ(lights->alpha(), 0.6f);
    EXPECT_FLOAT_EQ(lights->alphaVel(), 0.0f);
  }
}

TEST_F(BBHGameTest, DiscoLightsCalmAndFadeNearTheEnd) {
  song->length = 100;
  BBHGame& game = makeGame();
  player(game, 0).setCurrentStreak(60);  // s = 1, f = 2
  const Ref<BBHGameEntity> lights = addPath(game, "Game/Background/DiscoLights");
  // With f = 2 this is turn 198.25, whose quarter puts the sine at 1, so the whole calmed swing of
  // 6 shows.
  frameAt(game, 99.125);  // nearEnd from 98.75; sine at a quarter turn
  EXPECT_NEAR(lights->rotation().z, 6.0f, 1e-2);
  // The fade is set as a velocity, which stays 0 earlier in the song.
  EXPECT_FLOAT_EQ(lights->alphaVel(), -0.2f);
}

TEST_F(BBHGameTest, HitsPickTheLightColour) {
  struct Case {
    const char* name;
    Settings settings;
    id lightColors;
    int note;
    rgba_s expected;
  };
  const rgba_s start{114, 0, 130, 255};
  // The list is not indexed by the pitch class itself: note 61 (class 1) takes the first colour
  // and note 63 (class 3) the second, while note 64 (class 4) finds none and gets the built-in
  // one. Parts are cut, not rounded: 0.5 · 255 = 127.5 becomes 127.
  const id scriptColors = NSArray::arrayWithVector({NSArray::arrayWithObjects({0.5, 1.0, 0.0}),
                                                    NSArray::arrayWithObjects({1.5, -0.25, 0.5})});
  const Case cases[] = {
      {"pitch class 2", {}, nullptr, 62, {78, 241, 38, 255}},
      {"pitch class 4", {}, nullptr, 64, {6, 94, 255, 255}},
      {"pitch class 0", {}, nullptr, 60, {188, 126, 244, 255}},
      {"other pitch class", {}, nullptr, 61, start},
      {"two people keep the light", {.players = 2}, nullptr, 62, start},
      {"challenge", {.players = 2, .challenge = true}, nullptr, 64, {6, 94, 255, 255}},
      {"script colour", {.players = 2}, scriptColors, 61, {127, 255, 0, 255}},
      {"script colour out of range is held to 0..1", {}, scriptColors, 63, {255, 0, 127, 255}},
      {"no script colour for the class", {}, scriptColors, 64, {6, 94, 255, 255}},
  };
  // A new game for each row starts again from the start colour; otherwise the rows that expect no
  // change would see the colour of the row before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame(c.settings);
    if (c.lightColors) game.setFeedbackSettings(NSDictionary::dictionaryWithEntries({{"lightColors", c.lightColors}}));
    auto tap = makeRef<BBHAttributedObject>();
    tap->setAttributeForKey(NSNumber::numberWithInt(c.note), "note");
    game.playerDidHitTapWithMargin(&player(game, 0), tap, 0.0f);
    const rgba_s color = game.lightColor();
    // Compared as lists of int so that a failure prints the four channels together as numbers.
    EXPECT_EQ((std::vector<int>{color.r, color.g, color.b, color.a}),
              (std::vector<int>{c.expected.r, c.expected.g, c.expected.b, c.expected.a}));
  }
}

TEST_F(BBHGameTest, BackgroundFlaresOnAHitAndSettlesAtHalfBrightness) {
  BBHGame& game = makeGame();
  // Out-of-range script colours are held to 0..1.
  game.setFeedbackSettings(
      NSDictionary::dictionaryWithEntries({{"backgroundLightColor", NSArray::arrayWithObjects({2.0, -1.0, 0.5})}}));
  EXPECT_EQ(game.lightColor().r, 255);
  EXPECT_EQ(game.lightColor().g, 0);
  EXPECT_EQ(game.lightColor().b, 127);
  const Ref<BBHGameEntity> background = addPath(game, "Game/Background/BackgroundSprite");
  // A hit without a tap has no note to pick a colour by, so the light keeps the script's colour
  // and only flares.
  game.playerDidHitTapWithMargin(&player(game, 0), nullptr, 0.0f);
  frameAt(game, 1.0);
  EXPECT_EQ(background->color().r, 255);  // base 1: no wave
  // The base sinks over many frames, so the frames between have to run before the settled value
  // can be read.
  for (double t = 1.1; t < 5; t += 0.1) frameAt(game, t);
  // Base 0.5, amplitude 0.15, sine of 0.8 Hz: between 0.35 and 0.65.
  frameAt(game, 5.3125);  // a quarter turn past 5.0: the peak
  // The peak is 0.5 + 0.15 = 0.65: 255 · 0.65 = 165.75 is cut to 165, and the blue 127 · 0.65 =
  // 82.55 to 82.
  EXPECT_EQ(background->color().r, 165);
  EXPECT_EQ(background->color().b, 82);
}

namespace {

// The crowd's sprite under "Game/Background", its shader with this many moves.
Ref<BBHShader> addCrowd(BBHGame& game, const Ref<BBHGameEntity>& background, int moves) {
  const auto move = NSDictionary::dictionaryWithEntries({{"type", "move"}, {"waveForm", "sin"}, {"amplitude", 5}});
  const auto deforms = NSMutableArray::array();
  for (int i = 0; i < moves; ++i) deforms->addObject(move);
  // The shader is what the caller gets back, since the effect writes its directions into the
  // shader's moves and not into the sprite.
  const Ref<BBHShader> shader = BBHShader::shaderWithSettings(NSDictionary::dictionaryWithEntries({{"deforms", deforms}}));
  const auto people = makeRef<BBHSprite>(game.gameController(), shader, vec3_s{160, 416, 0});
  people->setName(NSString::stringWithUTF8String("People"));
  background->addChild(people);
  background->attachNewChildren();
  return shader;
}

}  // namespace

TEST_F(BBHGameTest, CrowdMovesWithTheFirstPlayersStreakAndCalmsNearTheEnd) {
  struct Case {
    const char* name;
    int32_t streak;
    double time;
    float strength;  // the first move's y and the second's x; the crossing parts are a tenth of it
  };
  // Strength is the streak over ten, held at 1, so 5 gives 0.5 and 45 gives 1. Near the end a full
  // streak leaves a tenth.
  const Case cases[] = {
      {"no streak", 0, 1.0, 0.0f},
      {"half way", 5, 1.0, 0.5f},
      {"full at ten", 10, 1.0, 1.0f},
      {"held at full", 45, 1.0, 1.0f},
      {"near the end", 45, 101.0, 0.1f},  // two players: from 105.25 - 5
  };
  song->length = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = makeGame({.players = 2, .challenge = true});
    player(game, 0).setCurrentStreak(c.streak);
    // If this streak counted, the row without a streak would not stay at 0.
    player(game, 1).setCurrentStreak(60);  // the opponent's streak moves nobody
    const Ref<BBHShader> crowd = addCrowd(game, addPath(game, "Game/Background"), 2);
    frameAt(game, c.time);
    const auto& moves = crowd->deformationFunctions();
    EXPECT_FLOAT_EQ(moves[0]->params[0], c.strength * 0.1f);
    EXPECT_FLOAT_EQ(moves[0]->params[1], c.strength);
    EXPECT_FLOAT_EQ(moves[1]->params[0], c.strength);
    EXPECT_FLOAT_EQ(moves[1]->params[1], c.strength * 0.1f);
  }
}

TEST_F(BBHGameTest, CrowdWithoutExactlyTwoMovesIsLeftAsItIs) {
  for (const int moves : {1, 3}) {
    SCOPED_TRACE(moves);
    BBHGame& game = makeGame();
    // Ten would give full strength, so zeros below can only mean that nothing was written.
    player(game, 0).setCurrentStreak(10);
    const Ref<BBHShader> crowd = addCrowd(game, addPath(game, "Game/Background"), moves);
    frameAt(game, 1.0);
    for (const auto& move : crowd->deformationFunctions()) {
      EXPECT_FLOAT_EQ(move->params[0], 0.0f);
      EXPECT_FLOAT_EQ(move->params[1], 0.0f);
    }
  }
}
