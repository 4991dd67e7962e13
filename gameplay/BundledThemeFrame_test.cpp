// A whole frame of the bundled theme in play, with every kind of entity its script adds (the
// stage's sprites, lanes and their notes, the heads-up displays and meters, the challenge meter or
// the live rank, hit feedback, bonuses, the chime), drawn on the headless context and compared
// with golden images (BOPBOP_WRITE_GOLDEN=1 writes them afresh).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHInfoBox.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHScoreDisplay.h"
#include "gameplay/BBHStreakMeter.h"
#include "gameplay/BBHTap.h"
#include "gameplay/testing/BundledThemeFixture.h"
#include "gameplay/testing/GameFixture.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/testing/ImageDifference.h"
#include "scene/BBHAudioGameEntity.h"
#include "scene/BBHBonus.h"
#include "scene/BBHRenderer.h"
#include "scene/BBHTextEntity.h"

namespace {

struct FrameCase {
  const char* name;
  GameKind kind;
  bool bursts;  // the 8x mode's themed hit feedback
};
const FrameCase kFrames[] = {
    {"live", {.live = true}, false},
    {"challenge", {.players = 2, .challenge = true}, true},
};

// Song seconds of the frame: the first notes are on their way down.
constexpr double kFrameTime = 6.0;

std::string goldenPath(const char* name) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  return std::string(source ? source : ".") + "/gameplay/testdata/theme_frame_" + name + ".png";
}

// Whether the tree below `entity` holds an entity of the class.
template <typename T>
bool holds(const BBHGameEntity& entity) {
  for (const auto& child : entity.children()) {
    if (dynamic_cast<const T*>(child.get()) || holds<T>(*child)) return true;
  }
  return false;
}

class BundledThemeFrameTest : public BundledThemeFixture {
 protected:
  void SetUp() override {
    BundledThemeFixture::SetUp();
    BBHTrackInstrument::setMaker(&BBHInstrument::instrumentWithMidiTrack);
  }

  // The game of the kind started with the song's box, played on to the frame's time with a hit in
  // every lane whose notes are on screen a tenth of a second before, a streak of 20 and the
  // heads-up numbers of a good game.
  // The previous game is torn down first.
  BBHGame& play(const FrameCase& c) {
    freshController();
    const auto settings = gameSettings(track, c.kind);
    const Ref<UIView> box = BBHInfoBox::infoBoxWithTrack(track);
    box->setCenter(CGPointMake(160, 240));
    settings->setObjectForKey(box, kBBHGameInfoView);
    controller->setupGameWithSettings(settings);
    BBHGame& game = *controller->game();
    game.start();
    const double step = 1.0 / 30;
    double t = 0;
    for (; t < kFrameTime - 0.1; t += step) game.updateWithTimeDeltaTime(t, step);

    auto& player = static_cast<BBHGamePlayer&>(*game.players()->objectAtIndex(0));
    if (c.bursts) {
      game.callFunctionArguments("playerReachedScoreMultiplier", NSArray::arrayWithVector({id(&player), NSNumber::numberWithInt(8)}));
    }
    for (const id& object : *player.columns()) {
      for (const auto& child : castRef<BBHColumn>(object)->children()) {
        auto* tap = dynamic_cast<BBHTap*>(child.get());
        if (tap && tap->visible() && !tap->popped()) {
          player.tapWasHitWithMargin(tap, 0.03f);
          break;
        }
      }
    }
    player.setCurrentStreak(20);
    player.checkStreak();
    game.callFunctionArguments("playerReachedStreakOf10", NSArray::arrayWithObject(id(&player)));
    castRef<BBHScoreDisplay>(player.scoreDisplay())->setNumber(48250);
    castRef<BBHScoreDisplay>(player.streakDisplay())->setNumber(20);
    castRef<BBHScoreDisplay>(player.multiplierDisplay())->setNumber(2);
    castRef<BBHStreakMeter>(player.brightStreakMeter())->setPortionSize(0.8f);
    castRef<BBHStreakMeter>(player.dimStreakMeter())->setPortionSize(1.0f);
    if (const auto rank = castRef<BBHTextEntity>(player.liveRankDisplay())) rank->setText(NSString::stringWithUTF8String("3rd"));
    for (; t < kFrameTime; t += step) game.updateWithTimeDeltaTime(t, step);
    return game;
  }
  GLFrame draw(BBHGame& game) {
    const Ref<BBHRenderer>& renderer = controller->gameView()->renderer();
    renderer->setClearColor({0, 0, 0, 255});
    controller->gameView()->layoutSubviews();
    renderer->beginFrame();
    renderer->setFrameTime(kFrameTime);
    game.drawWithRenderer(renderer.get());
    renderer->endFrame();
    return renderer->context()->readPresentedFrame();
  }

  VirtualTimeScope time;
};

}  // namespace

TEST_F(BundledThemeFrameTest, EveryKindOfEntityTheScriptAddsIsInPlay) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.name);
    BBHGame& game = play(c);
    const BBHGamePlayer& player = static_cast<BBHGamePlayer&>(*game.players()->objectAtIndex(0));
    EXPECT_TRUE(holds<BBHTap>(*game.childAtPath("Game/Columns")));
    EXPECT_TRUE(holds<BBHScoreDisplay>(*game.childAtPath("Game/Score")));
    EXPECT_TRUE(holds<BBHStreakMeter>(*game.childAtPath("Game/Score")));
    EXPECT_TRUE(holds<BBHBonus>(*game.childAtPath("Game/FeedbackLayer")));
    EXPECT_TRUE(holds<BBHAudioGameEntity>(*game.childAtPath("Game/FeedbackLayer")));
    EXPECT_EQ(player.challengeMeter() != nullptr, c.kind.challenge);
    EXPECT_EQ(player.liveRankDisplay() != nullptr, c.kind.live);
    EXPECT_EQ(holds<BBHSprite>(*game.childAtPath("screen_intro/Foreground")), c.bursts);
  }
}

TEST_F(BundledThemeFrameTest, FrameMatchesTheGoldenImage) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.name);
    BBHGame& game = play(c);
    const GLFrame frame = draw(game);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    std::vector<uint8_t> got;
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* row = frame.pixel(0, y);
      got.insert(got.end(), row, row + 320 * 4);
    }
    const std::string golden = goldenPath(c.name);
    if (std::getenv("BOPBOP_WRITE_GOLDEN")) {
      ASSERT_TRUE(PNGCodec::writeRGBAFile(golden, frame.pixel(0, 0), 320, 480, frame.rowBytes(), AlphaLayout::straight));
    }
    const Ref<CGImage> expected = PNGCodec::decodeFile(golden);
    ASSERT_TRUE(expected) << golden;
    ASSERT_EQ(expected->width(), 320);
    ASSERT_EQ(expected->height(), 480);
    EXPECT_LE(differingShare(got, expected->rgbaBytes(AlphaLayout::straight), size_t(320 * 480), 24), 0.01);
  }
}
