// A whole chart played on the virtual clock with its real song: touches, holds, shakes, stray
// touches and skipped notes injected between heartbeats, and the results compared with a tally
// the test keeps by the scoring rules themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/testing/PlayerFixture.h"
#include "gameplay/testing/ScoringTally.h"
#include "platform/audio/AudioTestSongs.h"

namespace {

// Records each frame's step, so the test knows how long a hold note was held.
class FrameRecorder : public BBHGameEntity {
 public:
  void updateWithTimeDeltaTime(double time, double deltaTime) override {
    BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
    steps.push_back(deltaTime);
  }
  std::vector<double> steps;
};

// What the player does, at a song time.
struct Action {
  enum Kind { kTouch, kRelease, kShake, kStray } kind;
  double at;
  // The note the action is for (a touch's, or the shake note's time).
  double noteStart = 0;
  vec2_s where{};
};

class BBHGamePlayerWholeGameTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    BBHShader::registerShaderForName(makeRef<BBHShader>(), "hold_tail"_ns);
  }
  void TearDown() override {
    PlayerTest::TearDown();
    BBHShader::clearNamedShaders();
  }
};

}  // namespace

TEST_F(BBHGamePlayerWholeGameTest, AScriptedGameEndsWithTheTallysResults) {
  // 72 notes a quarter second apart from 3 s, lanes in turn; notes 15 and 45 are held; shake
  // notes at 17.625 s and 18.625 s.
  constexpr int kNotes = 72;
  auto startOf = [](int i) { return 3.0 + 0.25 * i; };
  auto laneOf = [](int i) { return i % 3; };
  auto isHold = [](int i) { return i == 15 || i == 45; };
  const double shakeNotes[] = {17.625, 18.625};
  std::vector<ChartNote> chart;
  for (int i = 0; i < kNotes; ++i) chart.push_back({kLanePitches[laneOf(i)], startOf(i), isHold(i) ? 0.6 : 0.05});
  for (double at : shakeNotes) chart.push_back({74, at});
  const int totalNotes = int(chart.size());

  // Timing errors in turn, none near a grade's edge; 0.195 s is a hit worth nothing.
  const double offsets[] = {0.0, 0.03, -0.04, 0.07, 0.12, -0.08, 0.15, 0.195, -0.06, 0.02};
  // Skipped: two early, one after the shake into the Havoc mode (forgiven), one late. The note
  // after a skipped one is hit well clear of the frame that reports the miss.
  auto skipped = [](int i) { return i == 5 || i == 6 || i == 60 || i == 68; };
  std::vector<Action> actions;
  for (int i = 0; i < kNotes; ++i) {
    if (skipped(i)) continue;
    double offset = offsets[i % 10];
    if (skipped(i - 1)) offset = 0.12;
    const vec3_s line = kLaneHitLines[laneOf(i)];
    actions.push_back({Action::kTouch, startOf(i) + offset, startOf(i), {line.x, line.y}});
    if (isHold(i)) actions.push_back({Action::kRelease, startOf(i) + offset + 0.4});
  }
  // The streak reaches 50 with note 56 (none missed since note 6): the first shake enters the
  // Havoc mode and hits the first shake note; the second hits the other.
  actions.push_back({Action::kShake, shakeNotes[0] + 0.01, shakeNotes[0]});
  actions.push_back({Action::kShake, shakeNotes[1] - 0.02, shakeNotes[1]});
  // Stray touches: one while notes wait to be streamed in, one after every note is in the scene.
  actions.push_back({Action::kStray, 4.1, 0, {160, 100}});
  actions.push_back({Action::kStray, 18.9, 0, {160, 100}});
  std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.at < b.at; });

  track = songOf(chart);
  const double length = startOf(kNotes - 1) + 1.0;
  ASSERT_FALSE(audio_test::makeSong(track->trackPath()->utf8(), length).empty());
  BBHGame& game = makeGame({}, nullptr);
  BBHGamePlayer& first = player(game, 0);
  const auto recorder = makeRef<FrameRecorder>();
  game.addChild(recorder);
  controllerOf(game).startGame();

  // The tally follows the same actions, with each skipped note's miss where its frame reports it.
  Tally tally;
  float carried = 0;
  std::vector<std::pair<double, int>> misses;  // (song time reported, note)
  for (int i = 0; i < kNotes; ++i) {
    if (skipped(i)) misses.push_back({startOf(i) + 0.05 + 0.2, i});
  }
  size_t nextMiss = 0;
  Ref<BBHTouch> holding;
  size_t heldFrom = 0;
  for (const Action& action : actions) {
    while (game.gameTime() < action.at) time.runFor(BBHGameController::kHeartbeatInterval / 2);
    for (; nextMiss < misses.size() && misses[nextMiss].first < game.gameTime(); ++nextMiss) {
      tally.miss(misses[nextMiss].first);
    }
    switch (action.kind) {
      case Action::kTouch: {
        const auto touch = makeRef<BBHTouch>(action.where, action.at);
        first.receiveNewTouch(touch.get());
        ASSERT_TRUE(touch->isLocked()) << "touch at " << action.at;
        tally.hit(float(std::fabs(action.at - action.noteStart)));
        if (castRef<BBHTap>(touch->lockedObject())->type() == BBHTap::kHold) {
          holding = touch;
          heldFrom = recorder->steps.size();
        }
        break;
      }
      case Action::kRelease:
        ASSERT_TRUE(holding) << "release at " << action.at;
        for (size_t frame = heldFrom; frame < recorder->steps.size(); ++frame) tally.hold(recorder->steps[frame], carried);
        dynamic_cast<BBHTouchOwner*>(holding->lockedObject().get())->touchEnded(holding.get());
        break;
      case Action::kShake: {
        tally.shake(game.gameTime());
        const int32_t hits = first.totalHit();
        first.receiveNewShake({{0, 0, 2}, 1, action.at});
        EXPECT_EQ(first.totalHit(), hits + 1) << "shake at " << action.at;
        tally.hit(float(2.0 * std::fabs(action.at - action.noteStart)));
        break;
      }
      case Action::kStray: {
        const int32_t before = first.score();
        first.receiveNewTouch(makeRef<BBHTouch>(action.where, action.at).get());
        // Notes are streamed in 1.25 windows (3 s) ahead: the last at 20.75 s from 17.75 s on.
        if (action.at < 17.75) {
          tally.miss(action.at);
        } else {
          EXPECT_EQ(first.score(), before);
        }
        break;
      }
    }
  }
  for (; nextMiss < misses.size(); ++nextMiss) tally.miss(misses[nextMiss].first);
  ASSERT_LT(tally.invulnerableUntil, misses[3].first) << "the last miss counts";
  ASSERT_GT(tally.invulnerableUntil, misses[2].first) << "the third is forgiven";
  time.runFor(length + 1.0 - game.gameTime());
  ASSERT_EQ(owner->ends, 1);

  EXPECT_EQ(first.totalHit(), tally.hits);
  EXPECT_EQ(first.bestStreak(), tally.best);
  EXPECT_EQ(first.currentStreak(), tally.streak);
  EXPECT_EQ(first.score(), tally.score);
  EXPECT_EQ(first.hitPercentage(), float(tally.hits) / float(totalNotes));
  // Every note became touchable: 8 × 150 each.
  EXPECT_EQ(first.maximumPossibleScore(), totalNotes * 1200);
  EXPECT_EQ(first.perfectionRating(), int32_t(int64_t(tally.score) * 1000 / (totalNotes * 1200)));
}
