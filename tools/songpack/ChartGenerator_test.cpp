/*
 * Runs the generator on two-bar tunes written as score text, parsed and timed by the real code,
 * and checks the starts, lengths and lanes of the chosen notes. The accompaniment has a hat but no
 * kick or snare, so the notes come from the tune and the crash alone. The expected starts are
 * multiples of 0.125, exact in binary, so whole vectors can be compared.
 */
#include "tools/songpack/ChartGenerator.h"

#include <gtest/gtest.h>

namespace {

// At 120 beats a minute a step lasts 0.125 s and a bar 2 s.
ScoreTimeline timelineOf(const std::string& lead, const std::string& crash = "") {
  std::string text =
      "drums quiet\n  hat x...............\n"
      "bassline none  x...............\n"
      "section A\n  chords C C\n  drums quiet\n  bass none\n"
      "  lead " +
      lead + "\n" + (crash.empty() ? "" : "  crash " + crash + "\n") + "play A tempo 120\n";
  std::string error;
  std::optional<SongScore> score = SongScore::parse(text, &error);
  EXPECT_TRUE(score) << error;
  // A text that does not parse fails the test, but the caller still gets an empty timeline to work
  // with.
  return score ? ScoreTimeline::fromScore(*score) : ScoreTimeline();
}

TEST(ChartGeneratorTest, LongTuneNotesBecomeHoldsThatLetGoAStepEarly) {
  ScoreTimeline timeline = timelineOf("c5:8 d5:4 e5:4 | c5:16");
  for (int level = ChartGenerator::kFirstLevel; level <= ChartGenerator::kLastLevel; ++level) {
    std::vector<ChartNote> notes = ChartGenerator::notesForLevel(timeline, level);
    ASSERT_FALSE(notes.empty());
    // Both long notes survive at each level, as holds of 8 - 1 and 16 - 1 steps. The 4-step notes
    // between them are taps of half a step, 0.0625 s.
    EXPECT_DOUBLE_EQ(notes.front().duration, 7 * 0.125) << "level " << level;
    EXPECT_DOUBLE_EQ(notes.back().duration, 15 * 0.125) << "level " << level;
    for (const ChartNote& note : notes) {
      if (note.start > 0 && note.start < 2) {
        EXPECT_LT(note.duration, 0.2) << "level " << level << " at " << note.start;
      }
    }
  }
}

TEST(ChartGeneratorTest, LevelsKeepTheNotesOfTheirGrid) {
  // Notes on steps 0, 4, 8, 10 and 11.
  ScoreTimeline timeline = timelineOf("c5:4 d5:4 e5:2 f5:1 g5:5 | -:16");
  struct Case {
    int level;
    std::vector<double> starts;
  };
  // Step 4 is on Easy's grid but falls less than 8 steps after step 0, so the gap rule drops it.
  // Step 10 needs a grid of 2, and step 11 a grid of 1.
  const Case cases[] = {
      {1, {0.0, 1.0}},
      {2, {0.0, 0.5, 1.0}},
      {3, {0.0, 0.5, 1.0, 1.25}},
      {4, {0.0, 0.5, 1.0, 1.25, 1.375}},
  };
  for (const Case& c : cases) {
    std::vector<double> starts;
    for (const ChartNote& note : ChartGenerator::notesForLevel(timeline, c.level)) starts.push_back(note.start);
    EXPECT_EQ(starts, c.starts) << "level " << c.level;
  }
}

TEST(ChartGeneratorTest, AShakeClearsTheTapsAroundIt) {
  // The crash opens bar 2; the notes 0.125 s before and after it give way, those 0.375 s off stay.
  ScoreTimeline timeline = timelineOf("-:8 c5:1 -:4 d5:1 e5:1 -:1 | f5:1 g5:1 -:1 a5:1 -:12", "2");
  // The notes at 1.75, 2.0 and 2.125 go, and they do not count for the contour either: a5 is
  // compared with d5, and the lane is already at the right edge.
  std::vector<ChartNote> notes = ChartGenerator::notesForLevel(timeline, ChartGenerator::kLastLevel);
  std::vector<std::pair<double, int>> chart;
  for (const ChartNote& note : notes) chart.push_back({note.start, note.note});
  EXPECT_EQ(chart, (std::vector<std::pair<double, int>>{{1.0, ChartGenerator::kMiddleLaneNote},
                                                        {1.625, ChartGenerator::kRightLaneNote},
                                                        {2.0, ChartGenerator::kShakeNote},
                                                        {2.375, ChartGenerator::kRightLaneNote}}));
}

TEST(ChartGeneratorTest, LanesFollowTheContourOfTheTune) {
  // Up a step, up a fifth (clamped at the right), down a step, down a fifth, the same note.
  ScoreTimeline timeline = timelineOf("c5:4 d5:4 a5:4 g5:4 | c5:4 c5:4 -:8");
  std::vector<int> lanes;
  // Level 3 keeps all six notes, so each interval in the tune shows up as a lane change.
  for (const ChartNote& note : ChartGenerator::notesForLevel(timeline, 3)) lanes.push_back(note.note);
  const int left = ChartGenerator::kLeftLaneNote, middle = ChartGenerator::kMiddleLaneNote,
            right = ChartGenerator::kRightLaneNote;
  EXPECT_EQ(lanes, (std::vector<int>{middle, right, right, middle, left, left}));
}

}  // namespace
