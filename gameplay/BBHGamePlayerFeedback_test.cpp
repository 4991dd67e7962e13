// What hits and misses show in a real game: the themed, script and default variants, the splash
// colours, the frame-rate gates, bonus glows, the hit flash and the path colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/testing/PlayerFixture.h"
#include "platform/foundation/NSLogCapture.h"

namespace {

// One effect sprite as it was made: where it went and how it moves.
struct Effect {
  // The name of the node directly above the sprite, not a full path; for a child of the game
  // itself it is "game".
  std::string parent;
  std::string shader;
  vec3_s pos;
  float alpha, alphaVel;
  vec3_s scale, scaleVel;
};

// SetUp registers each of these by name. An effect whose shader is not registered may be left out
// or fall back to a plainer one, so a new effect needs its name here before a test can see it.
constexpr const char* kFeedbackShaders[] = {
    "hit_flash",     "whiteglow",      "tap_splash",       "tap_splash_red",         "tap_splash_green",
    "tap_splash_blue", "left_flash_shader", "center_flash_shader", "right_flash_shader", "score_glow",
    "vertical_glow", "bonus_feedback", "quasar_feedback_shader", "quasar_glow_shader",
};

// Exact comparison with no tolerance: the expected vectors have to be the same float values the
// feedback code sets. Computed values are compared with EXPECT_FLOAT_EQ instead.
bool operator==(vec3_s a, vec3_s b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Runs real hits and misses through a player, then reads back the sprites they left in the game's
// tree. Shaders are recognised by identity, so `shaders` has to hold the same objects as the
// static shader registry.
class BBHGamePlayerFeedbackTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    for (const char* name : kFeedbackShaders) registerShader(name);
  }
  void TearDown() override {
    // The registry is static and outlives the fixture, so it is emptied here; otherwise the names
    // would still be registered when the next test starts.
    PlayerTest::TearDown();
    BBHShader::clearNamedShaders();
  }
  void registerShader(const char* name) {
    // A fresh object for each name is what lets nameOf tell one effect from another.
    shaders[name] = makeRef<BBHShader>();
    BBHShader::registerShaderForName(shaders[name], NSString::stringWithUTF8String(name));
  }
  std::string nameOf(const Ref<BBHShader>& shader) const {
    for (const auto& [name, registered] : shaders) {
      if (registered == shader) return name;
    }
    // "?" is a shader that is not in `shaders`, "none" a sprite without one; both show up in a
    // failed comparison instead of passing for a known effect.
    return shader ? "?" : "none";
  }
  // Every sprite in the tree below the game, joined now, in tree order, with its parent's name.
  std::vector<Effect> effects(BBHGameEntity& node, const std::string& path = "game") const {
    std::vector<Effect> found;
    // A newly added child waits until it is attached, so without this an effect made by the hit
    // just judged would be missing from children().
    node.attachNewChildren();
    for (const auto& child : node.children()) {
      const std::string name = child->name() ? child->name()->utf8() : "";
      if (child->className() == "BBHSprite") {
        found.push_back({path, nameOf(shaderOfEffect(child.get())), child->pos(), child->alpha(), child->alphaVel(),
                         child->scale(), child->scaleVelocity()});
      }
      // The recursion goes depth first and hands down the child's own name alone, so a sprite
      // under "screen_intro/Foreground" is listed with the parent "Foreground".
      for (const Effect& effect : effects(*child, name)) found.push_back(effect);
    }
    return found;
  }
  // "parent:shader" of each, in the order they were added to each parent.
  static std::vector<std::string> shadersOf(const std::vector<Effect>& found) {
    std::vector<std::string> names;
    for (const Effect& effect : found) names.push_back(effect.parent + ":" + effect.shader);
    return names;
  }
  // The same as a set, for effects spread over several parents.
  static std::vector<std::string> sorted(std::vector<std::string> names) {
    // Duplicates are kept, so an effect shown twice still fails against a list that names it once.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The result refers into `found`, so the vector has to outlive it: store what effects() returns
  // in a local before calling this. When two effects share a name, the first is returned.
  static const Effect& effectOf(const std::vector<Effect>& found, const std::string& name) {
    for (const Effect& effect : found) {
      if (effect.parent + ":" + effect.shader == name) return effect;
    }
    // ADD_FAILURE does not stop the test, so a zeroed effect with static lifetime gives the
    // caller's remaining checks something valid to read.
    static const Effect none{};
    ADD_FAILURE() << "no " << name;
    return none;
  }
  // A game of three notes at 40 s, one a lane, with the default feedback and the path colours.
  BBHGame& feedbackGame(const GameKind& kind = {}) {
    BBHGame& game = play({{60, 40.0}, {62, 40.0}, {64, 40.0}}, kind);
    game.setUseDefaultFeedback(true);
    // Components run from 0 to 1 and become bytes in the path's colour: 1 gives 255 and 0.5 gives
    // 127, the 127.5 being cut. Three components leave the alpha at 255. Each grade gets a colour
    // of its own so that the tests can tell them apart.
    game.setFeedbackSettings(NSDictionary::dictionaryWithEntries(
        {{"pathColors", NSDictionary::dictionaryWithEntries({{"perfectColor", NSArray::arrayWithObjects({1, 0, 0})},
                                                             {"goodColor", NSArray::arrayWithObjects({0, 1, 0})},
                                                             {"okColor", NSArray::arrayWithObjects({0, 0, 1})},
                                                             {"badColor", NSArray::arrayWithObjects({0.5, 0.5, 0.5})},
                                                             {"missColor", NSArray::arrayWithObjects({1, 1, 0})}})}}));
    return game;
  }
  static rgba_s pathColor(const BBHGame& game, int laneIndex) {
    return game.childAtPath("Game/Columns/Path" + std::to_string(laneIndex))->color();
  }

  std::map<std::string, Ref<BBHShader>> shaders;
};

void expectColor(rgba_s color, rgba_s expected) {
  EXPECT_EQ(color.r, expected.r);
  EXPECT_EQ(color.g, expected.g);
  EXPECT_EQ(color.b, expected.b);
  EXPECT_EQ(color.a, expected.a);
}

}  // namespace

TEST_F(BBHGamePlayerFeedbackTest, ThePlainDefaultHitShowsGlowSplashFlashesAndScoreGlow) {
  BBHGame& game = feedbackGame();
  // A margin of 0.02 s counts as perfect, hence the red path at the end, and gives the excellence
  // of 0.9 that the splash's growth is worked out from.
  player(game, 0).tapWasHitWithMargin(noteAt(game, 0, 40.0).get(), 0.02f);
  const std::vector<Effect> found = effects(game);
  EXPECT_EQ(sorted(shadersOf(found)), sorted({"game:left_flash_shader", "game:hit_flash", "Columns:whiteglow",
                                              "Columns:tap_splash_red", "Score:score_glow"}));
  const Effect& laneFlash = effectOf(found, "game:left_flash_shader");
  EXPECT_TRUE(laneFlash.pos == (vec3_s{160, 447, 0}));
  EXPECT_EQ(laneFlash.alphaVel, -4.0f);
  // The hit flash ends at the lane's hit line and fades at 2 a second.
  const Effect& hitFlash = effectOf(found, "game:hit_flash");
  EXPECT_TRUE(hitFlash.pos == (vec3_s{60, 400, 0}));
  EXPECT_EQ(hitFlash.alphaVel, -2.0f);
  const Effect& glow = effectOf(found, "Columns:whiteglow");
  // The player's default glow position; it does not depend on the lane that was hit.
  EXPECT_TRUE(glow.pos == (vec3_s{160, 423, 0}));
  EXPECT_EQ(glow.alphaVel, -4.0f);
  // Excellence 0.9: the splash grows at 3.5 × 0.9 a second from the player's splash scale.
  const Effect& splash = effectOf(found, "Columns:tap_splash_red");
  EXPECT_TRUE(splash.pos == (vec3_s{60, 400, 0}));
  // Starting at 1.2 and losing 4 a second, the splash reaches zero after 0.3 s.
  EXPECT_EQ(splash.alpha, 1.2f);
  EXPECT_EQ(splash.alphaVel, -4.0f);
  EXPECT_TRUE(splash.scale == (vec3_s{1, 1, 1}));
  EXPECT_FLOAT_EQ(splash.scaleVel.x, 3.5f * 0.9f);
  EXPECT_EQ(splash.scaleVel.z, 0.0f);
  const Effect& scoreGlow = effectOf(found, "Score:score_glow");
  EXPECT_TRUE(scoreGlow.pos == (vec3_s{160, 35, 0}));
  EXPECT_EQ(scoreGlow.alpha, 1.2f);
  expectColor(pathColor(game, 0), {255, 0, 0, 255});
}

TEST_F(BBHGamePlayerFeedbackTest, TheScriptOrTheThemedVariantReplacesTheDefault) {
  struct Case {
    const char* name;
    bool quasar;
    double time;
    std::vector<std::string> shown;
    std::string heard;
  };
  // The first row has neither default nor themed feedback, so the script is told of the hit and
  // its position. The two themed rows differ in song time alone: at 30.25 s the glow joins the
  // burst, at 30 s it does not. The hit flash appears in all three.
  const Case cases[] = {
      {"script", false, 0, {"game:hit_flash"}, "hit 60 400 0;"},
      {"themed", true, 30.0, {"game:hit_flash", "Foreground:quasar_feedback_shader"}, ""},
      {"themed late", true, 30.25,
       {"game:hit_flash", "Foreground:quasar_feedback_shader", "Foreground:quasar_glow_shader"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBHGame& game = feedbackGame();
    game.setUseDefaultFeedback(false);
    game.setUseQuasarFeedback(c.quasar);
    // The layer the themed effects are added to; the expected names carry its last part as their
    // parent.
    addPath(game, "screen_intro/Foreground");
    // A time of 0 means that no frame is run before the hit.
    if (c.time > 0) frameAt(game, c.time);
    player(game, 0).tapWasHitWithMargin(noteAt(game, 0, 40.0).get(), 0.12f);
    const std::vector<Effect> found = effects(game);
    EXPECT_EQ(sorted(shadersOf(found)), sorted(c.shown));
    EXPECT_EQ(events(game), c.heard);
    // The path is coloured whichever variant shows the hit; 0.12 s is an ok, so blue.
    expectColor(pathColor(game, 0), {0, 0, 255, 255});
    if (c.quasar) {
      const Effect& burst = effectOf(found, "Foreground:quasar_feedback_shader");
      EXPECT_TRUE(burst.pos == (vec3_s{60, 400, 0}));
      EXPECT_EQ(burst.alpha, 0.88f);
      EXPECT_EQ(burst.alphaVel, -1.5f);
      EXPECT_TRUE(burst.scale == (vec3_s{2.5f, 2.5f, 1}));
      EXPECT_TRUE(burst.scaleVel == (vec3_s{3.3f, -2, 0}));
    }
  }
}

TEST_F(BBHGamePlayerFeedbackTest, WithoutTheLayersOnlyTheFlashAndThePathColourShow) {
  BBHGame& game = feedbackGame();
  // Renaming the layer makes a lookup of "Game/Columns" find nothing. The lane flash and the score
  // glow then stay away too, although they are added to other parents.
  game.childAtPath("Game/Columns")->setName("Elsewhere"_ns);
  // The lane finds its path sprite by this string, so it has to follow the renamed layer for the
  // colour to be set at all.
  lane(game, 1)->setColorChangeSpritePath("Game/Elsewhere/Path1"_ns);
  player(game, 0).tapWasHitWithMargin(noteAt(game, 1, 40.0).get(), 0.07f);
  EXPECT_EQ(shadersOf(effects(game)), std::vector<std::string>{"game:hit_flash"});
  expectColor(game.childAtPath("Game/Elsewhere/Path1")->color(), {0, 255, 0, 255});
}

TEST_F(BBHGamePlayerFeedbackTest, PathColoursFollowTheGradeAndACountedMiss) {
  struct Case {
    float margin;
    rgba_s color;
  };
  // The rows pin the edges of the grades: 0.0499 is still perfect while 0.05 is already good, so
  // an edge belongs to the worse grade. 0.1 is ok, and 0.19 and 0.1999 are both bad.
  const Case cases[] = {{0.0f, {255, 0, 0, 255}},  {0.0499f, {255, 0, 0, 255}}, {0.05f, {0, 255, 0, 255}},
                        {0.1f, {0, 0, 255, 255}},  {0.19f, {127, 127, 127, 255}}, {0.1999f, {127, 127, 127, 255}}};
  BBHGame& game = feedbackGame();
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> note = noteAt(game, 2, 40.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    // The same note is judged again and again by direct calls, so each new grade has to overwrite
    // the colour the one before it left.
    first.tapWasHitWithMargin(note.get(), c.margin);
    expectColor(pathColor(game, 2), c.color);
  }
  // A stray touch has no lane to colour; a missed note colours its own.
  first.receiveNewTouch(makeRef<BBHTouch>(vec2_s{0, 0}, 1.0).get());
  expectColor(pathColor(game, 2), {127, 127, 127, 255});
  first.tapMissed(note.get());
  expectColor(pathColor(game, 2), {255, 255, 0, 255});
}

TEST_F(BBHGamePlayerFeedbackTest, GlowsAndFlashesNeedMoreThanTheirFrameRates) {
  struct Case {
    float frameRate;
    std::vector<std::string> shown;
  };
  // Each gate is strict: a rate equal to the limit does not pass. The white glow needs more than
  // 15, the score glow more than 20 and the lane flash more than 25, while the hit flash and the
  // splash show in every row.
  const Case cases[] = {
      {15.0f, {"game:hit_flash", "Columns:tap_splash_red"}},
      {15.5f, {"game:hit_flash", "Columns:whiteglow", "Columns:tap_splash_red"}},
      {20.0f, {"game:hit_flash", "Columns:whiteglow", "Columns:tap_splash_red"}},
      {20.5f, {"game:hit_flash", "Columns:whiteglow", "Columns:tap_splash_red", "Score:score_glow"}},
      {25.0f, {"game:hit_flash", "Columns:whiteglow", "Columns:tap_splash_red", "Score:score_glow"}},
      {25.5f,
       {"game:left_flash_shader", "game:hit_flash", "Columns:whiteglow", "Columns:tap_splash_red", "Score:score_glow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameRate);
    BBHGame& game = feedbackGame();
    // Set before the hit, because the rate is read while the feedback is being made. Each row has
    // a new game, so no effects carry over from the row before.
    viewOf(game).frameRate = c.frameRate;
    player(game, 0).tapWasHitWithMargin(noteAt(game, 0, 40.0).get(), 0.0f);
    EXPECT_EQ(sorted(shadersOf(effects(game))), sorted(c.shown));
  }
}

TEST_F(BBHGamePlayerFeedbackTest, SplashesTakeTheLanesColourOrTheGenericOne) {
  struct Case {
    const char* name;
    int32_t claimedNote;
    bool colouredShaders;
    std::vector<std::string> shown;
    std::string log;
  };
  // The lane object is the same in every row and its claimed note alone picks the colour: 61 gives
  // red, 65 green and 63 blue. 66 has no colour, so the generic splash shows without a lane flash
  // and a line is logged.
  const Case cases[] = {
      {"left", 61, true, {"game:left_flash_shader", "Columns:tap_splash_red"}, ""},
      {"centre", 65, true, {"game:center_flash_shader", "Columns:tap_splash_green"}, ""},
      {"right", 63, true, {"game:right_flash_shader", "Columns:tap_splash_blue"}, ""},
      {"no coloured splash", 62, false, {"game:center_flash_shader", "Columns:tap_splash"}, ""},
      {"no lane colour", 66, true, {"Columns:tap_splash"}, "hrm, not good column: 66"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.colouredShaders) {
      // The map is cleared along with the registry to keep the two in step. The reduced set stays
      // for the rest of the test, so a row that needs the coloured splashes has to come before
      // this one.
      BBHShader::clearNamedShaders();
      shaders.clear();
      for (const char* name : {"tap_splash", "center_flash_shader"}) registerShader(name);
    }
    BBHGame& game = feedbackGame();
    const Ref<BBHColumn> column = lane(game, 0);
    column->setClaimedNote(c.claimedNote);
    NSLogCapture log;
    // Called directly rather than through a hit, so neither the hit flash nor the white glow is
    // expected.
    player(game, 0).defaultSplashFeedbackForLayerAndColumnAtPositionWithExcellence(
        game.childAtPath("Game/Columns").get(), column.get(), {1, 2, 3}, 0.5f);
    const std::vector<Effect> found = effects(game);
    std::vector<std::string> shown = shadersOf(found);
    // The score glow comes with the splash but does not depend on the lane, so it is dropped
    // before comparing.
    std::erase(shown, "Score:score_glow");
    EXPECT_EQ(sorted(shown), sorted(c.shown));
    EXPECT_EQ(log.lines().empty() ? "" : log.lines()[0], c.log);
  }
}

TEST_F(BBHGamePlayerFeedbackTest, SplashScaleAndGrowthFollowThePlayersSettings) {
  BBHGame& game = feedbackGame();
  BBHGamePlayer& first = player(game, 0);
  // Two numbers are enough: the missing third becomes 0, as the expected scale shows.
  first.setSplashScaleFromArray(NSArray::arrayWithObjects({0.5, 0.75}));
  // With this off the splash does not grow at all, even for a perfect hit; it is not given a fixed
  // growth instead.
  first.setExcellenceAffectsSplashFeedback(false);
  first.tapWasHitWithMargin(noteAt(game, 0, 40.0).get(), 0.0f);
  for (const Effect& effect : effects(game)) {
    if (effect.shader != "tap_splash_red") continue;
    EXPECT_TRUE(effect.scale == (vec3_s{0.5f, 0.75f, 0}));
    EXPECT_TRUE(effect.scaleVel == (vec3_s{0, 0, 0}));
  }
}

TEST_F(BBHGamePlayerFeedbackTest, BonusHitsGlowByTheirMultiplier) {
  struct Case {
    const char* name;
    bool bonusShaders;
    bool plainToo;
    NSUInteger playerIndex;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"all shaders", true, false, 0, {"Columns:whiteglow", "Columns:vertical_glow", "Columns:bonus_feedback"}},
      {"only the glow", false, false, 0, {"Columns:whiteglow"}},
      {"with the splash", false, true, 0, {"Columns:whiteglow", "Columns:tap_splash_red"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bonusShaders) {
      // The names leave the map first, then the registry is emptied and refilled from what
      // remains. The surviving shader objects are the same ones, so nameOf still recognises them.
      shaders.erase("vertical_glow");
      shaders.erase("bonus_feedback");
      BBHShader::clearNamedShaders();
      for (const auto& [name, shader] : shaders) BBHShader::registerShaderForName(shader, NSString::stringWithUTF8String(name));
    }
    BBHGame& game = feedbackGame();
    // 20 is enough for the white glow, which needs more than 15, but not for the score glow or the
    // lane flash.
    viewOf(game).frameRate = 20;
    if (c.plainToo) game.setFeedbackSettings(NSDictionary::dictionaryWithEntries({{"addDefaultFeedbackOnBonus", true}}));
    const Ref<BBHTap> note = noteAt(game, 0, 40.0);
    note->setBonusMultiplier(5);
    player(game, 0).tapWasHitWithMargin(note.get(), 0.0f);
    std::vector<Effect> found = effects(game);
    std::erase_if(found, [](const Effect& effect) { return effect.parent != "Columns"; });
    // Compared unsorted: the order in which the effects were added matters here, and the indices
    // into `found` below rely on it.
    EXPECT_EQ(shadersOf(found), c.shown);
    EXPECT_TRUE(found[0].pos == (vec3_s{160, 428, 0}));
    EXPECT_EQ(found[0].alphaVel, -4.0f);
    if (c.bonusShaders) {
      EXPECT_TRUE(found[1].pos == (vec3_s{60, 240, 0}));
      EXPECT_TRUE(found[1].scale == (vec3_s{10, 2, 1}));
      EXPECT_TRUE(found[1].scaleVel == (vec3_s{-3, 0, 0}));
      EXPECT_EQ(found[1].alphaVel, -3.0f);
      EXPECT_TRUE(found[2].pos == (vec3_s{60, 400, 0}));
      // The burst starts small and grows by 10 a second: from 0.2 it reaches 1.2 after a tenth of
      // a second.
      EXPECT_TRUE(found[2].scale == (vec3_s{0.2f, 0.2f, 1}));
      EXPECT_TRUE(found[2].scaleVel == (vec3_s{10, 10, 1}));
      EXPECT_EQ(found[2].alphaVel, -2.0f);
    }
  }
}

TEST_F(BBHGamePlayerFeedbackTest, OnTheKidsLevelSplashesShowWhereTheFingerWas) {
  BBHGame& game = feedbackGame({.level = 0});
  BBHGamePlayer& first = player(game, 0);
  const Ref<BBHTap> note = noteAt(game, 1, 40.0);
  // The hit below is reported directly, without a touch, so the finger's position has to be put on
  // the note by hand.
  note->setTouchPos({120, 380});
  first.tapWasHitWithMargin(note.get(), 0.0f);
  // A touch that hits nothing splashes too, at the depth of the lanes' layer, and costs nothing.
  first.receiveNewTouch(makeRef<BBHTouch>(vec2_s{30, 40}, 1.0).get());
  std::vector<vec3_s> splashes;
  for (const Effect& effect : effects(game)) {
    if (effect.shader == "tap_splash_green") splashes.push_back(effect.pos);
  }
  // Stops the test here if a splash is missing, since the lines below index both.
  ASSERT_EQ(splashes.size(), 2u);
  EXPECT_TRUE(splashes[0] == (vec3_s{120, 380, 0}));
  EXPECT_TRUE(splashes[1] == (vec3_s{30, 40, 7}));
  // A perfect hit at multiplier 1 is worth 150; had the stray touch counted as a miss, the penalty
  // of 30 would have left 120.
  EXPECT_EQ(first.score(), 150);
}
