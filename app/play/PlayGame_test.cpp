// Whole games of the bundled song, each played by the real program in a process of its own,
// headless: the perfect run with its screenshots, no input, one missed note and two people on one
// device.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/play/testing/ChartTally.h"
#include "app/play/testing/PlayProcess.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/testing/ImageDifference.h"

namespace {

constexpr int kLevel = 2;
constexpr double kGoldenTolerance = 0.01;

std::string writeScript(const TemporaryHome& home, const std::string& text) {
  const std::string path = home.path() + "/input.txt";
  std::ofstream(path) << text;
  return path;
}

// The tally of a game that plays every note but `skipped` perfectly; a skipped note's miss is
// counted when its window has passed.
Tally tallyOf(const std::vector<ChartNote>& notes, int skipped = -1) {
  Tally tally;
  for (int i = 0; i < int(notes.size()); ++i) {
    if (skipped >= 0 && notes[skipped].start + 0.2 < notes[i].start) {
      tally.miss(notes[skipped].start + 0.2);
      skipped = -1;
    }
    if (i == skipped) continue;
    if (notes[i].shake) tally.shake(notes[i].start);  // a shake may start the Havoc mode
    tally.hit(0);
  }
  return tally;
}

// The screenshots the run wrote against the golden images (BOPBOP_WRITE_GOLDEN=1 writes these
// afresh from the run).
void expectScreenshotsMatchGolden(const TemporaryHome& home, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::filesystem::path shot = std::filesystem::path(home.path()) / name;
    const std::filesystem::path golden = std::filesystem::path(sourceFolder()) / "app/play/testdata" / name;
    if (std::getenv("BOPBOP_WRITE_GOLDEN")) {
      std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    }
    const Ref<CGImage> taken = PNGCodec::decodeFile(shot.string()), expected = PNGCodec::decodeFile(golden.string());
    ASSERT_TRUE(taken) << shot;
    ASSERT_TRUE(expected) << golden;
    ASSERT_EQ(taken->width(), 320);
    ASSERT_EQ(taken->height(), 480);
    ASSERT_EQ(expected->width(), taken->width());
    ASSERT_EQ(expected->height(), taken->height());
    EXPECT_LE(differingShare(taken->rgbaBytes(AlphaLayout::straight), expected->rgbaBytes(AlphaLayout::straight), 320 * 480),
              kGoldenTolerance)
        << name;
  }
}

TEST(PlayGame, APerfectRunScoresTheChartRepeatsExactlyAndLooksAsBefore) {
  TemporaryHome home, repeatHome;
  const std::vector<ChartNote> notes = chartNotes(kLevel, false, kOnePlayerLanes);
  ASSERT_GT(notes.size(), 50u) << "the level reaches the multiplier steps";
  // Screenshots at the start, mid-song and near the end; taking them changes nothing. The repeat
  // plays at the same time, in a home of its own.
  const PlayProcess firstGame =
      startPlay(home, {"--level", std::to_string(kLevel), "--screenshot", "3,30.5,70", "--screenshot-dir", home.path()});
  const PlayProcess secondGame = startPlay(repeatHome, {"--level", std::to_string(kLevel)});
  const PlayRun first = finishPlay(firstGame), second = finishPlay(secondGame);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(first.players.size(), 1u) << first.out;
  expectScreenshotsMatchGolden(home, {"screenshot-3.000.png", "screenshot-30.500.png", "screenshot-70.000.png"});
  EXPECT_EQ(second.out, first.out);

  const PlayerResult& result = first.players[0];
  const Tally tally = tallyOf(notes);
  int slack = 0;
  const int holds = holdPoints(notes, slack);
  EXPECT_EQ(result.hits, int(notes.size()));
  EXPECT_EQ(result.notes, int(notes.size()));
  EXPECT_EQ(result.percentage, 100.0);
  EXPECT_EQ(result.bestStreak, int(notes.size()));
  EXPECT_EQ(result.lastStreak, int(notes.size()));
  EXPECT_EQ(result.multiplier, tally.multiplier);
  EXPECT_NEAR(result.score, tally.score + holds, slack);
  // Every note became touchable: 8 × 150 each at most.
  const int maximum = 1200 * int(notes.size());
  EXPECT_EQ(result.perfection, int(int64_t(result.score) * 1000 / maximum));
  EXPECT_NEAR(result.perfection, (tally.score + holds) * 1000 / maximum, slack * 1000 / maximum + 1);
}

TEST(PlayGame, NoInputMissesEveryNoteAtThirtyPointsEach) {
  TemporaryHome home;
  const std::vector<ChartNote> notes = chartNotes(kLevel, false, kOnePlayerLanes);
  const PlayRun run = runPlay(home, {"--level", std::to_string(kLevel), "--input", "none"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.players.size(), 1u) << run.out;
  const PlayerResult& result = run.players[0];
  const int misses = int(notes.size());
  EXPECT_EQ(result.score, -30 * misses);
  EXPECT_EQ(result.hits, 0);
  EXPECT_EQ(result.bestStreak, 0);
  EXPECT_EQ(result.multiplier, 1);
  EXPECT_EQ(result.percentage, 0.0);
  EXPECT_EQ(result.perfection, int(int64_t(-30 * misses) * 1000 / (1200 * misses)));
}

TEST(PlayGame, AScreenshotThatCannotBeWrittenEndsTheRunWithStatusOne) {
  TemporaryHome home;
  // A folder in the screenshot's place cannot be replaced by the file, whoever runs the test.
  std::filesystem::create_directory(home.path() + "/screenshot-1.000.png");
  const PlayRun run = runPlay(home, {"--level", std::to_string(kLevel), "--input", "none", "--screenshot", "1,2",
                                     "--screenshot-dir", home.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bopbop: cannot write " + home.path() + "/screenshot-1.000.png\n"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(home.path() + "/screenshot-2.000.png")) << "the game went on";
  EXPECT_EQ(run.players.size(), 1u) << run.out;
}

TEST(PlayGame, AMissedNoteBreaksTheStreakAndResetsTheMultiplier) {
  TemporaryHome home;
  const std::vector<ChartNote> notes = chartNotes(kLevel, false, kOnePlayerLanes);
  // A plain note well into a streak of multiplier 3 or more, alone for 0.4 s either side, so that
  // no neighbour's touch can take it and its miss comes before the next hit.
  int skipped = -1;
  for (int i = 35; i + 1 < int(notes.size()) && skipped < 0; ++i) {
    const ChartNote& note = notes[i];
    if (!note.shake && !note.hold() && notes[i + 1].start - note.start > 0.4 && note.start - notes[i - 1].start > 0.4) {
      skipped = i;
    }
  }
  ASSERT_GE(skipped, 0);
  std::string script;
  for (int i = 0; i < int(notes.size()); ++i) {
    if (i != skipped) script += scriptLine(notes[i]);
  }
  const PlayRun run = runPlay(home, {"--level", std::to_string(kLevel), "--input", writeScript(home, script)});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.players.size(), 1u) << run.out;

  const PlayerResult& result = run.players[0];
  const Tally tally = tallyOf(notes, skipped);
  ASSERT_LT(tally.score, tallyOf(notes).score - 30) << "the reset costs more than the miss";
  int slack = 0;
  const int holds = holdPoints(notes, slack);
  EXPECT_EQ(result.hits, int(notes.size()) - 1);
  EXPECT_EQ(result.bestStreak, std::max(skipped, int(notes.size()) - 1 - skipped));
  EXPECT_EQ(result.lastStreak, int(notes.size()) - 1 - skipped);
  EXPECT_EQ(result.multiplier, tally.multiplier);
  EXPECT_NEAR(result.score, tally.score + holds, slack);
}

TEST(PlayGame, TwoPeopleOnOneDeviceAreJudgedApart) {
  TemporaryHome home;
  // Only the lower player plays; shakes are off with two people.
  const std::vector<ChartNote> notes = chartNotes(kLevel, true, kLowerPlayerLanes);
  std::string script;
  for (const ChartNote& note : notes) script += scriptLine(note);
  const PlayRun run = runPlay(home, {"--level", std::to_string(kLevel), "--players", "2", "--input", writeScript(home, script)});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.players.size(), 2u) << run.out;
  const PlayerResult &lower = run.players[0], &upper = run.players[1];
  EXPECT_EQ(lower.hits, int(notes.size()));
  EXPECT_EQ(lower.bestStreak, int(notes.size()));
  EXPECT_EQ(upper.notes, int(notes.size()));
  EXPECT_EQ(upper.hits, 0);
  EXPECT_EQ(upper.bestStreak, 0);
  EXPECT_EQ(upper.score, -30 * int(notes.size()));
}

}  // namespace
