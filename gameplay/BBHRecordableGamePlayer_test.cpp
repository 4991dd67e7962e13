// The local player's recording: every score change with its song time, completed with the
// player's results.

#include "gameplay/BBHRecordableGamePlayer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gameplay/BBHTapDelegate.h"
#include "gameplay/testing/SessionFixture.h"

namespace {

using Timeline = std::vector<std::pair<int32_t, double>>;  // score, song time

Timeline timelineOf(const BBHGameplayRecording& recording) {
  Timeline timeline;
  for (const id& object : *recording.scoreEvents()) {
    const auto event = castRef<BBHScoreEvent>(object);
    timeline.emplace_back(event ? event->score() : -1, event ? event->gameTime() : -1);
  }
  return timeline;
}

BBHRecordableGamePlayer& recorder(BBHGame& game) {
  return static_cast<BBHRecordableGamePlayer&>(*game.players()->objectAtIndex(0));
}

TEST_F(BBHGameTest, EveryScoreChangeIsRecordedAtItsSongTimeButNotTheStartingScore) {
  for (const Settings& settings : {Settings{}, Settings{.players = 2, .challenge = true}}) {
    SCOPED_TRACE(describe(settings));
    BBHGame& game = makeGame(settings);
    BBHRecordableGamePlayer& player = recorder(game);
    EXPECT_TRUE(timelineOf(*player.recording()).empty());
    frameAt(game, 1.25);
    player.setScore(150);
    player.setScore(150);  // a hit worth nothing
    frameAt(game, 2.0 / 3.0 + 2.0);
    player.setValueForKey(NSNumber::numberWithInt(-30), "score");  // as a script sets it
    EXPECT_EQ(timelineOf(*player.recording()), (Timeline{{150, 1.25}, {150, 1.25}, {-30, 2.0 / 3.0 + 2.0}}));
    EXPECT_EQ(player.score(), -30);
  }
}

TEST_F(BBHGameTest, AMissIsRecordedAsThirtyPointsLess) {
  BBHGame& game = makeGame();
  BBHRecordableGamePlayer& player = recorder(game);
  BBHTapDelegate& delegate = player;
  frameAt(game, 3.5);
  player.setScore(100);
  delegate.tapMissed(nullptr);  // a touch that hit nothing while notes are still to come
  EXPECT_EQ(timelineOf(*player.recording()), (Timeline{{100, 3.5}, {70, 3.5}}));
}

// Stands in for judging, which keeps the results.
class JudgedRecorder : public BBHRecordableGamePlayer {
 public:
  JudgedRecorder() : BBHRecordableGamePlayer(nullptr) {}
  int32_t bestStreak() const override { return 23; }
  float hitPercentage() const override { return 0.8125f; }
};

TEST(BBHRecordableGamePlayerTest, FinishingTheRecordingAddsTheResults) {
  const auto player = makeRef<JudgedRecorder>();
  player->setScore(300);
  const Ref<BBHGameplayRecording> recording = player->finishRecording();
  EXPECT_EQ(recording.get(), player->recording().get());
  EXPECT_EQ(recording->bestStreak(), 23);
  EXPECT_EQ(recording->hitPercentage(), 0.8125f);
  EXPECT_EQ(timelineOf(*recording), (Timeline{{300, 0}}));  // outside a game the time is 0
  const auto byName = player->performSelector(Selector("finishRecording"));
  EXPECT_EQ(byName.get(), recording.get());
}

}  // namespace
