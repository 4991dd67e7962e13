/*
 * Checks a note lane from its settings to its pixels. The tests build a lane on a stand-alone game
 * with one player, add notes, and step the lane by calling its update with chosen times, then look
 * at which notes became children and what they carry. The drawing tests add a headless renderer
 * and shaders that log their draws, so that batches can be counted. Random numbers are seeded
 * before each test, and the lane reads the bonus likelihood from the fixture's player.
 */
#include "gameplay/BBHColumn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTap.h"
#include "gameplay/testing/LaneGame.h"
#include "platform/foundation/GameRandom.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/testing/RendererFixture.h"

namespace {

Ref<NSArray> list(std::initializer_list<Literal> items) { return NSArray::arrayWithObjects(items); }

// The note has no shader and no parent column yet; a test that draws must set both.
Ref<BBHTap> note(double start, int32_t type = BBHTap::kPlain, double duration = 0.1) {
  auto tap = makeRef<BBHTap>();
  tap->setStartTime(start);
  tap->setType(type);
  tap->setDuration(duration);
  return tap;
}

class BBHColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player stands at index 0, the default player index of a lane, so its likelihood is the
    // one the bonus roll finds.
    controller->testGame().playerList = NSArray::arrayWithObject(player);
    game_random::seed(1);
  }
  void TearDown() override { controller->stopGame(); }

  // Without arguments the lane gets an empty dictionary, not null, and so shows the defaults.
  Ref<BBHColumn> lane(std::initializer_list<std::pair<Literal, Literal>> settings = {}) {
    auto column = makeRef<BBHColumn>(id(controller), NSDictionary::dictionaryWithEntries(settings));
    return column;
  }
  // The cast is unchecked: it holds because the lanes here have only notes as children.
  std::vector<double> streamedStarts(const BBHColumn& column) {
    std::vector<double> starts;
    for (const auto& child : column.children()) starts.push_back(static_cast<BBHTap*>(child.get())->startTime());
    return starts;
  }

  // Members are built in this order and destroyed in reverse, so the virtual time outlasts the
  // controller and the player, and the player can be given the controller.
  VirtualTimeScope time;
  Ref<LaneGameController> controller = LaneGameController::make();
  Ref<BBHGamePlayer> player = makeRef<BBHGamePlayer>(id(controller));
};

}  // namespace

TEST_F(BBHColumnTest, SettingsAndCurveDefaults) {
  const auto column = lane({{"startPosition", list({10, 20})},
                            {"endPosition", list({30, 40, 50})},
                            {"scaleXCurve", NSDictionary::dictionaryWithEntries({{"curveType", "EaseInQuad"}, {"targetValue", 2}})},
                            {"scaleEaseTYpes", list({1, 2, 3})},
                            {"noTapFall", false},
                            {"claimedNote", 64},
                            {"timeWindow", 3}});
  // Halfway from 10 to 30 on the filled-in straight curve.
  EXPECT_FLOAT_EQ(column->curveGenerators()[BBHColumn::kPositionX]->valueAtPosition(0.5f), 20.0f);
  EXPECT_FLOAT_EQ(column->curveGenerators()[BBHColumn::kPositionZ]->valueAtPosition(1.0f), 50.0f);
  // An ease-in square towards 2 gives 2 × 0.5² = 0.5. The filled-in curve would give 0, since no
  // scale is set, so this shows that the theme's curve was kept.
  EXPECT_FLOAT_EQ(column->curveGenerators()[BBHColumn::kScaleX]->valueAtPosition(0.5f), 0.5f);
  // No range stands behind alpha, so without a key its slot stays empty.
  EXPECT_FALSE(column->curveGenerators()[BBHColumn::kAlpha]);
  EXPECT_EQ(column->scaleEaseTypes().z, 3.0f);
  EXPECT_TRUE(column->noTapFall());
  EXPECT_EQ(column->claimedNote(), 64);
  EXPECT_EQ(column->timeWindow(), 3.0);
  EXPECT_EQ(column->getEndPosY(), 40.0f);

  const auto defaults = lane();
  EXPECT_EQ(defaults->claimedNote(), -1);
  EXPECT_EQ(defaults->timeWindow(), 2.4);
  EXPECT_EQ(defaults->claimedNoteWindowDuration(), 1e10);
  EXPECT_FLOAT_EQ(defaults->tapHoldEmitFrequency(), 0.08f);
  EXPECT_FALSE(defaults->noTapFall());
  // Empty settings still make a pulse quad, at alpha 0, which drawing skips.
  EXPECT_EQ(defaults->pulseQuad()->alpha(), 0.0f);
}

TEST_F(BBHColumnTest, StreamsExactlyTheNotesInsideItsHorizonAndDropsASecondNoteAtTheSameTime) {
  const auto column = lane();
  // Seven notes go in and the second one at 2.0 is dropped, which leaves six.
  for (const double start : {1.0, 2.0, 2.0, 3.0, 3.1, 4.0, 9.0}) column->addTap(note(start));
  EXPECT_EQ(column->taps()->count(), 6u);
  // At 0 the horizon is 1.25 × 2.4 = 3 s.
  column->updateWithTimeDeltaTime(0, 0);
  // The note at 3 lies exactly on the horizon and is taken; the one at 3.1 waits.
  EXPECT_EQ(streamedStarts(*column), (std::vector<double>{1, 2, 3}));
  // Not again until t + 2.4 reaches 3.
  column->updateWithTimeDeltaTime(0.5, 0.5);
  EXPECT_EQ(column->children().size(), 3u);
  // 0.6 + 2.4 reaches it: the horizon becomes 3.6.
  column->updateWithTimeDeltaTime(0.6, 0.1);
  EXPECT_EQ(streamedStarts(*column), (std::vector<double>{1, 2, 3, 3.1}));
  // The notes at 4 and 9 are still waiting.
  EXPECT_EQ(column->taps()->count(), 2u);
}

TEST_F(BBHColumnTest, TheBonusRollFollowsThePlayersLikelihood) {
  struct Case {
    float likelihood;
    int minimumBonus, maximumBonus;
  };
  // At a likelihood of 1 nearly all draws win. The lower bound is 195 because a draw at the very
  // top of the range rounds up to 2147483648 as a float and is then not below the threshold.
  for (const Case& c : {Case{0, 0, 0}, Case{1.0f, 195, 200}}) {
    player->setBonusTapLikelihood(c.likelihood);
    const auto column = lane();
    // The starts run from 1 to 1.199, all inside the first horizon of 3 s, so one update streams
    // them. They differ because addTap drops equal ones.
    for (int i = 0; i < 200; ++i) column->addTap(note(1 + i * 0.001));
    // Added last though it starts first, which does no harm here as all the notes are within the
    // horizon.
    column->addTap(note(0.5, 1));
    column->updateWithTimeDeltaTime(0, 0);
    int bonus = 0, gold = 0;
    for (const auto& child : column->children()) {
      const auto* tap = static_cast<BBHTap*>(child.get());
      if (tap->bonusMultiplier() > 1) ++bonus;
      if (tap->bonusMultiplier() == 10) ++gold;
      // Only plain notes are rolled.
      if (tap->type() != BBHTap::kPlain) {
        EXPECT_EQ(tap->bonusMultiplier(), 1);
      }
    }
    EXPECT_GE(bonus, c.minimumBonus);
    EXPECT_LE(bonus, c.maximumBonus);
    if (c.likelihood > 0) {
      // One winner in ten is gold, so about 20 of 200 are expected; the bounds leave wide room for
      // chance.
      EXPECT_GT(gold, 5);
      EXPECT_LT(gold, 40);
    }
  }
}

TEST_F(BBHColumnTest, TheSameSeedRollsTheSameBonusNotes) {
  player->setBonusTapLikelihood(0.3f);
  auto roll = [&] {
    // Seeded inside the lambda, so both runs begin at the same point of the sequence.
    game_random::seed(77);
    const auto column = lane();
    for (int i = 0; i < 50; ++i) column->addTap(note(1 + i * 0.01));
    column->updateWithTimeDeltaTime(0, 0);
    std::vector<int32_t> multipliers;
    for (const auto& child : column->children()) multipliers.push_back(static_cast<BBHTap*>(child.get())->bonusMultiplier());
    return multipliers;
  };
  EXPECT_EQ(roll(), roll());
}

TEST_F(BBHColumnTest, ThePulseShowsFromTheThirdHitInARowAndFadesFromAMiss) {
  const auto column = lane({{"pulseQuad", NSDictionary::dictionaryWithEntries({{"alpha", 0}})}});
  column->setColumnStreak(3);
  // One second in all, twice what the rise to 0.5 needs, so this also shows that it stops there.
  // The tolerance covers one extra frame of 0.033.
  for (int i = 0; i < 30; ++i) column->updateWithTimeDeltaTime(i / 30.0, 1.0 / 30);
  EXPECT_NEAR(column->pulseQuad()->alpha(), 0.5f, 0.04f);
  column->setColumnStreak(0);
  column->updateWithTimeDeltaTime(1.1, 0.1);
  // A fade of 1.5 a second over 0.1 s takes away 0.15.
  EXPECT_NEAR(column->pulseQuad()->alpha(), 0.5f - 0.15f, 0.04f);
}

// ---- drawing ----

namespace {

class BBHColumnDrawingTest : public BBHColumnTest {
 protected:
  void SetUp() override {
    BBHColumnTest::SetUp();
    context = GLHeadlessContext::create();
    ASSERT_TRUE(context);
    renderer = makeRef<BBHRenderer>(context, layer);
    renderer->recreateFramebuffer();
    // Registered before a test makes its lane, because the lane looks its shaders up by name while
    // reading the settings.
    for (const char* name : {"test_note", "gold_ball", "silver_ball", "test_tail"}) {
      BBHShader::registerShaderForName(makeRef<RecordingShader>(name, 0, &log), NSString::stringWithUTF8String(name));
    }
  }
  void TearDown() override {
    // The registered shaders hold a pointer to the fixture's log, so they must go before the log
    // does.
    BBHShader::clearNamedShaders();
    renderer = nullptr;
    BBHColumnTest::TearDown();
  }
  size_t submissions(const std::string& shader) const {
    return size_t(std::count_if(log.begin(), log.end(), [&](const DrawRecord& r) { return r.shader == shader; }));
  }

  std::vector<DrawRecord> log;
  Ref<GLLayer> layer = makeRef<GLLayer>();
  Ref<GLHeadlessContext> context;
  Ref<BBHRenderer> renderer;
};

std::array<uint8_t, 4> pixelAt(const GLFrame& frame, int32_t x, int32_t y) {
  const uint8_t* p = frame.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST_F(BBHColumnDrawingTest, PlainNotesDrawInOneBatchAndBonusNotesAndHoldTailsOnTheirOwn) {
  const auto column = lane({{"startPosition", list({160, 0, 0})},
                            {"endPosition", list({160, 400, 0})},
                            {"startScale", list({1, 1, 1})},
                            {"endScale", list({1, 1, 1})},
                            {"tapShader", "test_note"},
                            {"tapHoldShader", "test_tail"}});
  // Plain notes at 10, 10.25 and 10.5, a hold note at 11, a gold note at 11.5.
  std::vector<Ref<BBHTap>> notes;
  // At 9.5 s the horizon is 12.5 s, so all five notes enter the scene together.
  for (const double start : {10.0, 10.25, 10.5, 11.0, 11.5}) {
    auto tap = note(start, start == 11.0 ? BBHTap::kHold : BBHTap::kPlain, start == 11.0 ? 1.0 : 0.1);
    // Sharing the lane's shader is what lets a note into the batch.
    tap->setShader(column->tapShader());
    tap->setParentColumn(column);
    column->addTap(tap);
    notes.push_back(tap);
  }
  // Set by hand, so that the gold note does not hang on a roll.
  notes.back()->setBonusMultiplier(10);
  column->updateWithTimeDeltaTime(9.5, 1.0 / 30);
  ASSERT_EQ(column->children().size(), 5u);

  renderer->setClearColor(make_color(0, 0, 0, 255));
  renderer->beginFrame();
  renderer->setFrameTime(9.5);
  column->drawWithRenderer(renderer.get());
  renderer->endFrame();

  EXPECT_EQ(submissions("test_note"), 1u);
  EXPECT_EQ(submissions("gold_ball"), 1u);
  EXPECT_EQ(submissions("test_tail"), 1u);
  // Four quads in the batch: the three plain notes and the hold note.
  EXPECT_EQ(column->tapMesh()->triangleCount(), 8);

  // The note due at 10 is 0.79 of the way down at 9.5 s; the screen's side stays clear.
  const GLFrame frame = context->readPresentedFrame();
  // A note sets out one window before its start time: (9.5 - 10 + 2.4) / 2.4 is about 0.79, which
  // puts y near 317 of 400.
  const float y = column->curveGenerators()[BBHColumn::kPositionY]->valueAtPosition(float((9.5 - 10 + 2.4) / 2.4));
  EXPECT_EQ(pixelAt(frame, 160, int32_t(y)), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(frame, 20, int32_t(y)), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}
