// The bundled theme's heads-up displays and meters, drawn on the headless context and compared
// with golden images of the score area (BOPBOP_WRITE_GOLDEN=1 writes them afresh).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gameplay/BBHChallengeMeter.h"
#include "gameplay/BBHScoreDisplay.h"
#include "gameplay/BBHStreakMeter.h"
#include "gameplay/testing/BundledThemeFixture.h"
#include "gameplay/testing/GameFixture.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/testing/ImageDifference.h"
#include "scene/BBHRenderer.h"

namespace {

// `bottom` is exclusive: the height compared is bottom − top, 128 rows in each case.
struct ScoreAreaCase {
  const char* name;
  GameKind kind;
  int32_t top, bottom;  // the rows of the screen compared
};
const ScoreAreaCase kScoreAreas[] = {
    {"one_player", {}, 0, 128},
    {"challenge", {.players = 2, .challenge = true}, 0, 128},
    {"two_people", {.players = 2}, 168, 296},
};

// Without the variable the path is relative, so the test then has to run from the source root.
std::string goldenPath(const char* name) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  return std::string(source ? source : ".") + "/gameplay/testdata/score_area_" + name + ".png";
}

class BundledThemeDisplaysTest : public BundledThemeFixture {
 protected:

  // A game of the kind on a fresh controller; the previous one is torn down.
  BBHGame& setUp(const GameKind& kind) {
    // The game is reached through this controller, so a reference returned by an earlier setUp
    // must not be used after this call.
    freshController();
    controller->setupGameWithSettings(gameSettings(track, kind));
    BBHGame& game = *controller->game();
    // One update runs before a test looks at the displays or changes them.
    game.updateWithTimeDeltaTime(0.1, 0.1);
    return game;
  }
  static BBHGamePlayer& player(BBHGame& game, NSUInteger index) {
    // An unchecked cast: it relies on the game's player list holding BBHGamePlayer objects.
    return static_cast<BBHGamePlayer&>(*game.players()->objectAtIndex(index));
  }
  // What the judging of a game would show: a score with separators, a streak, a multiplier, a
  // streak as long as half the best one.
  static void showPlay(BBHGamePlayer& shown, int32_t score) {
    // Writes the numbers straight into the displays, so the image does not depend on notes being
    // hit.
    castRef<BBHScoreDisplay>(shown.scoreDisplay())->setNumber(score);
    castRef<BBHScoreDisplay>(shown.streakDisplay())->setNumber(42);
    castRef<BBHScoreDisplay>(shown.multiplierDisplay())->setNumber(4);
    castRef<BBHStreakMeter>(shown.brightStreakMeter())->setPortionSize(0.5f);
    castRef<BBHStreakMeter>(shown.dimStreakMeter())->setPortionSize(1.0f);
  }
  // Drawn by the game's own view, whose context holds the theme's textures.
  GLFrame drawScoreLayer(BBHGame& game) {
    const Ref<BBHRenderer>& renderer = controller->gameView()->renderer();
    // Opaque black, so that the count of lit pixels in the image test sees only what was drawn.
    renderer->setClearColor({0, 0, 0, 255});
    controller->gameView()->layoutSubviews();
    renderer->beginFrame();
    renderer->setFrameTime(0.1);
    // Draws the score layer alone; the stage and the notes stay out of the image.
    game.childAtPath("Game/Score")->drawWithRenderer(renderer.get());
    renderer->endFrame();
    return renderer->context()->readPresentedFrame();
  }

  // A fixture member, so it is in force before SetUp runs and until the test is over.
  VirtualTimeScope time;
};

TEST_F(BundledThemeDisplaysTest, EveryPlayerOnTheScreenHasItsDisplaysAndMeters) {
  for (const auto& c : kScoreAreas) {
    SCOPED_TRACE(c.name);
    BBHGame& game = setUp(c.kind);
    // A challenge also has two players, but only the first one's displays are checked, so the loop
    // below runs once for it.
    const bool twoPeople = c.kind.players == 2 && !c.kind.challenge;
    for (NSUInteger index = 0; index < (twoPeople ? 2u : 1u); ++index) {
      BBHGamePlayer& shown = player(game, index);
      for (const auto& display : {shown.scoreDisplay(), shown.streakDisplay(), shown.multiplierDisplay()}) {
        const auto number = castRef<BBHScoreDisplay>(display);
        ASSERT_TRUE(number);
        EXPECT_TRUE(number->shader());
        // Only the second person's displays are flipped.
        EXPECT_EQ(number->flipped(), index == 1);
        EXPECT_EQ(number->parent(), game.childAtPath("Game/Score"));
      }
      EXPECT_TRUE(castRef<BBHScoreDisplay>(shown.multiplierDisplay())->xSuffix());
      EXPECT_TRUE(castRef<BBHStreakMeter>(shown.brightStreakMeter())->bright());
      EXPECT_FALSE(castRef<BBHStreakMeter>(shown.dimStreakMeter())->bright());
    }
    const auto meter = castRef<BBHChallengeMeter>(player(game, 0).challengeMeter());
    // The meter must exist in a challenge and must be absent in both other kinds.
    EXPECT_EQ(meter != nullptr, c.kind.challenge);
    if (meter) {
      EXPECT_TRUE(meter->player1NameMesh());
      EXPECT_EQ(meter->parent(), game.childAtPath("Game/Score"));
    }
  }
}

TEST_F(BundledThemeDisplaysTest, ScoreAreaMatchesTheGoldenImage) {
  for (const auto& c : kScoreAreas) {
    SCOPED_TRACE(c.name);
    BBHGame& game = setUp(c.kind);
    showPlay(player(game, 0), 1234567);
    // A negative score for the second person brings the minus sign into the image.
    if (c.kind.players == 2 && !c.kind.challenge) showPlay(player(game, 1), -30);
    if (const auto meter = castRef<BBHChallengeMeter>(player(game, 0).challengeMeter())) {
      meter->updateScoreForPlayer(1234567, 0);
      meter->updateScoreForPlayer(1220000, 1);
      // Twenty steps of 1/30 s give the meter two thirds of a second of elapsed time after the new
      // scores; the first argument stays at 0.1, the frame time used for drawing.
      for (int frame = 0; frame < 20; ++frame) meter->updateWithTimeDeltaTime(0.1, 1.0 / 30);
    }
    const GLFrame frame = drawScoreLayer(game);
    // Stops here on another width, because the copying and counting below assume 320 pixels in a
    // row.
    ASSERT_EQ(frame.width, 320);
    const uint8_t* area = frame.pixel(0, c.top);
    const int rows = c.bottom - c.top;
    const std::string golden = goldenPath(c.name);
    // A writing run goes on to compare the frame with the file it has just written, so it still
    // checks that the image can be read back and that enough was drawn.
    if (std::getenv("BOPBOP_WRITE_GOLDEN")) {
      std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
      ASSERT_TRUE(PNGCodec::writeRGBAFile(golden, area, 320, rows, frame.rowBytes(), AlphaLayout::straight));
    }
    const Ref<CGImage> expected = PNGCodec::decodeFile(golden);
    ASSERT_TRUE(expected) << golden;
    ASSERT_EQ(expected->width(), 320);
    ASSERT_EQ(expected->height(), rows);
    const std::vector<uint8_t> want = expected->rgbaBytes(AlphaLayout::straight);
    // Copied row by row at 320 × 4 bytes, because rows in the frame lie rowBytes apart, while the
    // comparison needs both images packed alike.
    std::vector<uint8_t> got;
    size_t lit = 0;
    for (int y = 0; y < rows; ++y) {
      const uint8_t* row = area + size_t(y) * frame.rowBytes();
      got.insert(got.end(), row, row + 320 * 4);
      // A pixel counts once if its red, green or blue is above 64; alpha is ignored.
      for (int x = 0; x < 320; ++x) lit += row[x * 4] > 64 || row[x * 4 + 1] > 64 || row[x * 4 + 2] > 64;
    }
    // Guards against a blank frame matching a blank golden image: 1500 of the 320 × 128 = 40960
    // pixels is a little under 4%.
    EXPECT_GT(lit, 1500u) << "the displays and meters drew";
    // One percent of 40960 lets at most 409 pixels differ.
    EXPECT_LE(differingShare(got, want, size_t(320 * rows), 24), 0.01);
  }
}

}  // namespace
