#include "gameplay/BBHColumn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameView.h"
#include "gameplay/BBHTap.h"
#include "gameplay/testing/TestGame.h"
#include "platform/foundation/GameRandom.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/testing/RendererFixture.h"

class LaneTestView : public BBHGameView {
  BOPBOP_CLASS(LaneTestView, BBHGameView)
};

BOPBOP_REGISTER(LaneTestView) {}

namespace {

// A game of one player whose bonus likelihood the test sets.
class LaneTestController : public BBHGameController {
 public:
  Class* gameViewClass() const override { return LaneTestView::staticClass(); }
  TestGame& testGame() const { return static_cast<TestGame&>(*game()); }

 protected:
  Ref<BBHGame> makeGame(const Ref<NSDictionary>& settings) override { return makeRef<TestGame>(this, settings, &log_); }

 private:
  std::vector<std::string> log_;
};

Ref<NSArray> list(std::initializer_list<Literal> items) { return NSArray::arrayWithObjects(items); }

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
    controller->setupGameWithSettings(NSDictionary::dictionaryWithEntries({{"level", 2}}));
    controller->testGame().playerList = NSArray::arrayWithObject(player);
    game_random::seed(1);
  }
  void TearDown() override { controller->stopGame(); }

  Ref<BBHColumn> lane(std::initializer_list<std::pair<Literal, Literal>> settings = {}) {
    auto column = makeRef<BBHColumn>(id(controller), NSDictionary::dictionaryWithEntries(settings));
    return column;
  }
  std::vector<double> streamedStarts(const BBHColumn& column) {
    std::vector<double> starts;
    for (const auto& child : column.children()) starts.push_back(static_cast<BBHTap*>(child.get())->startTime());
    return starts;
  }

  VirtualTimeScope time;
  Ref<LaneTestController> controller = makeRef<LaneTestController>();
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
  EXPECT_FLOAT_EQ(column->curveGenerators()[BBHColumn::kPositionX]->valueAtPosition(0.5f), 20.0f);
  EXPECT_FLOAT_EQ(column->curveGenerators()[BBHColumn::kPositionZ]->valueAtPosition(1.0f), 50.0f);
  EXPECT_FLOAT_EQ(column->curveGenerators()[BBHColumn::kScaleX]->valueAtPosition(0.5f), 0.5f);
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
  EXPECT_EQ(defaults->pulseQuad()->alpha(), 0.0f);
}

TEST_F(BBHColumnTest, StreamsExactlyTheNotesInsideItsHorizonAndDropsASecondNoteAtTheSameTime) {
  const auto column = lane();
  for (const double start : {1.0, 2.0, 2.0, 3.0, 3.1, 4.0, 9.0}) column->addTap(note(start));
  EXPECT_EQ(column->taps()->count(), 6u);
  // At 0 the horizon is 1.25 × 2.4 = 3 s.
  column->updateWithTimeDeltaTime(0, 0);
  EXPECT_EQ(streamedStarts(*column), (std::vector<double>{1, 2, 3}));
  // Not again until t + 2.4 reaches 3.
  column->updateWithTimeDeltaTime(0.5, 0.5);
  EXPECT_EQ(column->children().size(), 3u);
  // 0.6 + 2.4 reaches it: the horizon becomes 3.6.
  column->updateWithTimeDeltaTime(0.6, 0.1);
  EXPECT_EQ(streamedStarts(*column), (std::vector<double>{1, 2, 3, 3.1}));
  EXPECT_EQ(column->taps()->count(), 2u);
}

TEST_F(BBHColumnTest, TheBonusRollFollowsThePlayersLikelihood) {
  struct Case {
    float likelihood;
    int minimumBonus, maximumBonus;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1.0f, 195, 200}}) {
    player->setBonusTapLikelihood(c.likelihood);
    const auto column = lane();
    for (int i = 0; i < 200; ++i) column->addTap(note(1 + i * 0.001));
    column->addTap(note(0.5, 1));
    column->updateWithTimeDeltaTime(0, 0);
    int bonus = 0, gold = 0;
    for (const auto& child : column->children()) {
      const auto* tap = static_cast<BBHTap*>(child.get());
      if (tap->bonusMultiplier() > 1) ++bonus;
      if (tap->bonusMultiplier() == 10) ++gold;
      // Only plain notes are rolled.
      if (tap->type() != BBHTap::kPlain) EXPECT_EQ(tap->bonusMultiplier(), 1);
    }
    EXPECT_GE(bonus, c.minimumBonus);
    EXPECT_LE(bonus, c.maximumBonus);
    if (c.likelihood > 0) {
      EXPECT_GT(gold, 5);
      EXPECT_LT(gold, 40);
    }
  }
}

TEST_F(BBHColumnTest, TheSameSeedRollsTheSameBonusNotes) {
  player->setBonusTapLikelihood(0.3f);
  auto roll = [&] {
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
  for (int i = 0; i < 30; ++i) column->updateWithTimeDeltaTime(i / 30.0, 1.0 / 30);
  EXPECT_NEAR(column->pulseQuad()->alpha(), 0.5f, 0.04f);
  column->setColumnStreak(0);
  column->updateWithTimeDeltaTime(1.1, 0.1);
  EXPECT_NEAR(column->pulseQuad()->alpha(), 0.5f - 0.15f, 0.04f);
}
