// Whole games one after another in one process, each through its own game controller and drawn
// view, with the fingers and shakes injected through the UI layer at every note's time: a game set
// up after another has ended and been torn down is judged like it, and finds the accelerometer
// at rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/testing/PlayerFixture.h"
#include "platform/audio/AudioTestSongs.h"
#include "platform/ui/UIAccelerometer.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UITouchRouter.h"
#include "platform/ui/UIWindow.h"

namespace {

// What a finger or the device does, at a song time.
struct Action {
  enum Kind { kDown, kUp, kShake } kind;
  double at;
  uint64_t finger = 0;
  CGPoint where{};
};

// Every note played at its time: touched at its lane's hit line and held to its end, or answered
// with a shake to the right (the shake lane's notes are of type 1).
std::vector<Action> perfectPlayOf(const BBHGamePlayer& player) {
  std::vector<Action> actions;
  uint64_t finger = 0;
  for (const id& object : *player.taps()) {
    const auto tap = castRef<BBHTap>(object);
    const Ref<BBHColumn> lane = tap ? tap->parentColumn() : nullptr;
    if (!lane) continue;
    if (tap->isShakeNote()) {
      actions.push_back({Action::kShake, tap->startTime()});
      continue;
    }
    const CGPoint hitLine = CGPointMake(lane->getEndPosX(), lane->getEndPosY());
    actions.push_back({Action::kDown, tap->startTime(), ++finger, hitLine});
    actions.push_back({Action::kUp, tap->startTime() + std::max(tap->duration(), 0.05), finger, hitLine});
  }
  std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.at < b.at; });
  return actions;
}

struct Results {
  int32_t notes, totalHit, score, bestStreak;
  // The shake sampling's dependence count as the game ended, before its teardown.
  int32_t dependenceAtEnd;
  bool operator==(const Results&) const = default;
};

void PrintTo(const Results& results, std::ostream* out) {
  *out << "{notes " << results.notes << ", hit " << results.totalHit << ", score " << results.score << ", best streak "
       << results.bestStreak << ", dependence at the end " << results.dependenceAtEnd << "}";
}

class BBHGameControllerSecondGameTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    touchRouterReset();
    UIAccelerometer::resetSharedAccelerometer();
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    PlayerTest::TearDown();
    BBHShader::clearNamedShaders();
    UIAccelerometer::resetSharedAccelerometer();
    touchRouterReset();
  }

  // A whole game played perfectly on its own controller and drawn view, from setup to teardown;
  // with `endAt`, "End Game" is chosen at that song time.
  Results playPerfectly(double endAt = std::numeric_limits<double>::infinity()) {
    // The theme's shader of hold tails, as a theme registers it for each game.
    BBHShader::registerShaderForName(makeRef<BBHShader>(), "hold_tail"_ns);
    const auto controller = makeRef<BBHGameController>();
    controller->setDelegate(owner);
    if (!controller->gameView()) {
      ADD_FAILURE() << "no GL context";
      return {};
    }
    window->addSubview(controller->view());
    const BBHGame& game = setUpGame(controller, {});
    const auto& first = player(game, 0);
    const std::vector<Action> actions = perfectPlayOf(first);
    const int endsBefore = owner->ends;
    controller->startGame();
    for (const Action& action : actions) {
      if (action.at >= endAt) break;
      while (game.gameTime() < action.at) time.runFor(BBHGameController::kHeartbeatInterval / 3);
      switch (action.kind) {
        case Action::kDown: UIInjection::touch(action.finger, UITouchPhaseBegan, action.where); break;
        case Action::kUp: UIInjection::touch(action.finger, UITouchPhaseEnded, action.where); break;
        case Action::kShake: UIInjection::accelerometerSample(1, 0, 0); break;
      }
    }
    if (endAt < game.gameDuration()) {
      while (game.gameTime() < endAt) time.runFor(BBHGameController::kHeartbeatInterval / 3);
      controller->setGameShouldEnd(true);
    }
    time.runFor(std::max(game.gameDuration() + 1.0 - game.gameTime(), 0.1));
    EXPECT_EQ(owner->ends, endsBefore + 1);
    const Results results{int32_t(first.taps()->count()), first.totalHit(), first.score(), first.bestStreak(),
                          BBHAccelerometer::dependenceCount()};
    controller->teardownGame();
    return results;
  }

  Ref<UIWindow> window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
};

}  // namespace

TEST_F(BBHGameControllerSecondGameTest, ASecondGameAfterAFinishedOneIsJudgedLikeTheFirst) {
  // Notes in the three lanes in turn from 2 s, a hold note among them, and two shake notes.
  std::vector<ChartNote> chart;
  for (int i = 0; i < 12; ++i) chart.push_back({kLanePitches[i % 3], 2.0 + 0.5 * i, i == 4 ? 0.6 : 0.05});
  chart.push_back({kLanePitches[3], 3.75});
  chart.push_back({kLanePitches[3], 6.75});
  track = songOf(chart);
  ASSERT_FALSE(audio_test::makeSong(track->trackPath()->utf8(), 9.0).empty());

  const Results first = playPerfectly();
  EXPECT_EQ(first.notes, 14);
  EXPECT_EQ(first.totalHit, first.notes);
  EXPECT_EQ(first.bestStreak, first.notes);
  const Results second = playPerfectly();
  EXPECT_EQ(second, first);
}

TEST_F(BBHGameControllerSecondGameTest, AGameThatGoesGivesBackTheFasterShakeSamplingItHeld) {
  struct Case {
    const char* name;
    std::vector<ChartNote> chart;
    double songLength, endAt;
  };
  std::vector<ChartNote> fiftyTwoNotes;
  for (int i = 0; i < 52; ++i) fiftyTwoNotes.push_back({kLanePitches[i % 3], 1.5 + 0.2 * i});
  const Case cases[] = {
      {"the Havoc mode available at the song's end", fiftyTwoNotes, 12.5, std::numeric_limits<double>::infinity()},
      {"ended while a shake note can be hit", {{kLanePitches[0], 2.0}, {kLanePitches[3], 3.0}}, 4.0, 2.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    track = songOf(c.chart);
    ASSERT_FALSE(audio_test::makeSong(track->trackPath()->utf8(), c.songLength).empty());
    const int32_t before = BBHAccelerometer::dependenceCount();
    EXPECT_EQ(playPerfectly(c.endAt).dependenceAtEnd, before + 1);
    EXPECT_EQ(BBHAccelerometer::dependenceCount(), before);
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->updateInterval(), BBHAccelerometer::kRestingInterval);
  }
}
