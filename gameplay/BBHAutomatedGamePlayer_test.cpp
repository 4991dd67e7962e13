// The replayed opponent of a challenge: the recording's events applied by the game's frames, at
// most one a frame, the meter told of each, and the friend's results after the game.

#include "gameplay/BBHAutomatedGamePlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gameplay/BBHRecordableGamePlayer.h"
#include "gameplay/testing/MeterDouble.h"
#include "gameplay/testing/SessionFixture.h"
#include "platform/foundation/NSKeyedArchiver.h"

namespace {

using Events = std::vector<std::pair<int32_t, double>>;  // score, song time

Ref<BBHGameplayRecording> recordingOf(const Events& events, int32_t bestStreak = 0, float hitPercentage = 0) {
  const auto array = NSMutableArray::array();
  for (auto [score, time] : events) array->addObject(BBHScoreEvent::scoreEventWithScoreGameTime(score, time));
  return makeRef<BBHGameplayRecording>(array.get(), bestStreak, hitPercentage);
}

class ChallengeReplayTest : public BBHGameTest {
 protected:
  // A challenge whose opponent replays the archive, with a meter on both players.
  BBHGame& challenge(const Ref<NSData>& archive) {
    BBHGame& game = makeGame({.players = 2, .challenge = true, .challengeArchive = archive});
    for (NSUInteger i = 0; i < 2; ++i) player(game, i).setChallengeMeter(meter);
    return game;
  }
  static BBHAutomatedGamePlayer& opponent(BBHGame& game) {
    return static_cast<BBHAutomatedGamePlayer&>(player(game, 1));
  }
  // The opponent's score after a frame at each time.
  std::vector<int32_t> scoresAfterFrames(BBHGame& game, const std::vector<double>& times) {
    std::vector<int32_t> scores;
    for (double time : times) {
      frameAt(game, time);
      scores.push_back(opponent(game).score());
    }
    return scores;
  }

  Ref<MeterDouble> meter = makeRef<MeterDouble>();
};

TEST_F(ChallengeReplayTest, AnEventIsAppliedOnTheFirstFrameAtOrAfterItsTime) {
  BBHGame& game = challenge(recordingOf({{150, 10.0}, {300, 10.5}})->archivedData());
  EXPECT_EQ(scoresAfterFrames(game, {9.9, 299.0 / 30.0, 10.0, 10.4, 10.5}),
            (std::vector<int32_t>{0, 0, 150, 150, 300}));
  EXPECT_EQ(opponent(game).currentGameEventIndex(), 2u);
}

TEST_F(ChallengeReplayTest, EventsCloserThanAFrameApplyOneAFrame) {
  // Three changes within one frame, then an entry of another class, then a late one.
  const auto recording = recordingOf({{50, 5.0}, {100, 5.0}, {75, 5.01}});
  recording->scoreEvents()->addObject(NSNumber::numberWithInt(9999));
  recording->scoreEvents()->addObject(BBHScoreEvent::scoreEventWithScoreGameTime(400, 5.05));
  BBHGame& game = challenge(recording->archivedData());
  const double frame = 1.0 / 30.0;
  EXPECT_EQ(scoresAfterFrames(game, {5.0, 5.0 + frame, 5.0 + 2 * frame, 5.0 + 3 * frame, 5.0 + 4 * frame, 9.0}),
            (std::vector<int32_t>{50, 100, 75, 75, 400, 400}));
}

TEST_F(ChallengeReplayTest, EveryScoreOfEitherPlayerReachesTheMeter) {
  BBHGame& game = challenge(recordingOf({{150, 1.0}})->archivedData());
  frameAt(game, 0.5);
  player(game, 0).setScore(75);
  frameAt(game, 1.0);
  EXPECT_EQ(meter->scores, (std::vector<std::pair<int32_t, int32_t>>{{75, 0}, {150, 1}}));
}

TEST_F(ChallengeReplayTest, APausedGameReplaysNothing) {
  BBHGame& game = challenge(recordingOf({{150, 1.0}})->archivedData());
  game.pause();
  frameAt(game, 2.0);
  EXPECT_EQ(opponent(game).score(), 0);
  game.resume();
  frameAt(game, 2.1);
  EXPECT_EQ(opponent(game).score(), 150);
}

// A game played and recorded, its recording sent as either form of archive, replayed by the
// friend's challenge game: the same scores at the same times, and the recorder's results.
TEST_F(ChallengeReplayTest, AGameRecordedByOneGameIsReplayedByAnother) {
  for (NSPropertyListFormat format : {NSPropertyListBinaryFormat_v1_0, NSPropertyListXMLFormat_v1_0}) {
    SCOPED_TRACE(format);
    BBHGame& recorded = makeGame();
    auto& recorder = static_cast<BBHRecordableGamePlayer&>(player(recorded, 0));
    const std::vector<std::pair<double, int32_t>> played = {{1.0 / 3.0, 150}, {2.2, 225}, {2.2, 225}, {7.9, 195}};
    for (auto [time, score] : played) {
      frameAt(recorded, time);
      recorder.setScore(score);
    }
    const Ref<BBHGameplayRecording> finished = recorder.finishRecording();
    finished->setBestStreak(3);  // judging keeps these; the recorder only copies them
    finished->setHitPercentage(0.75f);
    auto archiver = makeRef<NSKeyedArchiver>();
    archiver->setOutputFormat(format);
    archiver->encodeObjectForKey(finished, "root");
    archiver->finishEncoding();

    BBHGame& replayed = challenge(archiver->encodedData());
    const auto scores = scoresAfterFrames(replayed, {0.3, 1.0 / 3.0, 2.2, 2.2 + 1.0 / 30, 7.8, 7.9});
    EXPECT_EQ(scores, (std::vector<int32_t>{0, 150, 225, 225, 225, 195}));
    BBHAutomatedGamePlayer& friendPlayer = opponent(replayed);
    EXPECT_EQ(friendPlayer.bestStreak(), 3);
    EXPECT_EQ(friendPlayer.hitPercentage(), 0.75f);
    EXPECT_EQ(friendPlayer.finalScore(), 195);
    tearDownGames();
    meter->scores.clear();
  }
}

TEST_F(ChallengeReplayTest, TheFinalScoreIsTheWholeRecordingsWithoutTellingTheMeter) {
  BBHGame& game = challenge(recordingOf({{150, 1.0}, {900, 60.0}}, 12, 0.5f)->archivedData());
  frameAt(game, 1.0);
  meter->scores.clear();
  BBHAutomatedGamePlayer& replay = opponent(game);
  replay.performSelector(Selector("propogateFinalScore"));  // the game ended early
  EXPECT_EQ(replay.score(), 900);
  EXPECT_TRUE(meter->scores.empty());
  EXPECT_EQ(replay.bestStreak(), 12);
  EXPECT_EQ(replay.hitPercentage(), 0.5f);
}

// A recording without events, or one refused as hostile, is a friend who scored 0.
TEST_F(ChallengeReplayTest, ARecordingWithoutEventsScoresZeroEverywhere) {
  const Ref<NSData> cases[] = {BBHGameplayRecording::recording()->archivedData(), NSData::dataWithBytes("no archive", 10)};
  for (const auto& archive : cases) {
    BBHGame& game = challenge(archive);
    scoresAfterFrames(game, {1.0, 2.0});
    BBHAutomatedGamePlayer& replay = opponent(game);
    replay.propogateFinalScore();
    EXPECT_EQ(replay.score(), 0);
    EXPECT_EQ(replay.finalScore(), 0);
    controllerOf(game).showChallengeIntroDialog();
    const auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message().find("Your friend scored 0 points"), 0u);
    alerts[0]->dismissWithClickedButtonIndexAnimated(0, false);
    tearDownGames();
  }
}

}  // namespace
