/*
 * Checks the parser on small score texts: one full section with its patterns, chords and tune
 * resolved, a tempo carried through an arrangement, and a table of mistakes with their exact
 * messages. The tempo test also builds a timeline from the score, to see the tempo's effect in
 * seconds. Many texts are joined from shared pieces, so the expected line numbers depend on how
 * many lines those pieces have.
 */
#include "tools/songpack/SongScore.h"

#include <gtest/gtest.h>

#include "tools/songpack/ScoreTimeline.h"

namespace {

const std::string kPatterns =
    "drums beat\n"
    "  kick   x.......x.......\n"
    "  snare  ....x.......x...\n"
    "bassline root  x---....o-------\n";

std::optional<SongScore> parse(const std::string& text, std::string* error = nullptr) {
  std::string ignored;
  return SongScore::parse(text, error ? error : &ignored);
}

TEST(SongScoreTest, SectionsResolvePatternsChordsAndTheTune) {
  std::optional<SongScore> score = parse(kPatterns +
                                         "section A\n"
                                         "  chords Am F#\n"
                                         "  drums  beat\n"
                                         "  bass   root\n"
                                         "  crash  2\n"
                                         "  lead   a4:4 -:4 c#5:8 | bb3:16\n"
                                         "play A tempo 120\n");
  ASSERT_TRUE(score);
  const ScoreSection& section = score->sections.at(0);
  ASSERT_EQ(section.bars.size(), 2u);
  EXPECT_EQ(section.bars[1].chord.root, 6);
  EXPECT_TRUE(section.bars[0].chord.minor);
  EXPECT_FALSE(section.bars[0].crash);
  EXPECT_TRUE(section.bars[1].crash);
  // Two kicks and two snares from the beat pattern.
  EXPECT_EQ(section.bars[0].drums.size(), 4u);
  // The bass plays the bar's root (A2 = 45, F#2 = 42), the octave on "o", held by "-".
  ASSERT_EQ(section.bars[0].bass.size(), 2u);
  EXPECT_EQ(section.bars[0].bass[0].pitch, 45);
  EXPECT_EQ(section.bars[0].bass[0].length, 4);
  EXPECT_EQ(section.bars[0].bass[1].pitch, 57);
  EXPECT_EQ(section.bars[1].bass[0].pitch, 42);
  // The rest adds no entry but takes steps 4 to 7, which is why the second note starts at 8.
  ASSERT_EQ(section.bars[0].lead.size(), 2u);
  // a4 is 12 * 5 + 9 = 69; below, c#5 is 12 * 6 + 1 = 73 and bb3 is 12 * 4 + 10 = 58.
  EXPECT_EQ(section.bars[0].lead[0].pitch, 69);
  EXPECT_EQ(section.bars[0].lead[1].step, 8);
  EXPECT_EQ(section.bars[0].lead[1].pitch, 73);
  EXPECT_EQ(section.bars[1].lead[0].pitch, 58);
}

TEST(SongScoreTest, TempoHoldsUntilTheNextPlayChangesIt) {
  std::optional<SongScore> score = parse(kPatterns +
                                         "section A\n  chords C\n  drums beat\n  bass root\n  lead c5:16\n"
                                         "play A tempo 120\nplay A\nplay A tempo 60\n");
  ASSERT_TRUE(score);
  ScoreTimeline timeline = ScoreTimeline::fromScore(*score);
  ASSERT_EQ(timeline.lead.size(), 3u);
  // A bar is four beats, or 2 seconds at 120. The second play keeps that tempo and ends at 4; the
  // third takes 4 seconds at 60 and ends at 8.
  EXPECT_DOUBLE_EQ(timeline.lead[1].start, 2.0);
  EXPECT_DOUBLE_EQ(timeline.lead[2].start, 4.0);
  EXPECT_DOUBLE_EQ(timeline.lead[2].duration, 4.0);
  EXPECT_DOUBLE_EQ(timeline.end, 8.0);
  EXPECT_DOUBLE_EQ(timeline.openingTempo, 120.0);
}

TEST(SongScoreTest, MistakesNameTheirLine) {
  const std::string section = "section A\n  chords C\n  drums beat\n  bass root\n";
  struct Case {
    std::string text;
    std::string error;
  };
  // A text with several mistakes reports just one: the section with chords C H also lacks drums
  // and bass, but its chords are read first. Mistakes found only when a section closes still name
  // the line they come from, not the one that closed it.
  const Case cases[] = {
      {"tempo 120 # c#5\n", "line 1: unknown statement \"tempo\""},
      {"#drums d\ntitle x#y\n", "line 2: the score plays no section"},
      {"  kick x...............\n", "line 1: \"kick\" does not belong here"},
      {"drums d\n  kick x..\n", "line 2: a drum row has 16 steps of x, o and ."},
      {"drums d\n  lead a4:16\n", "line 2: \"lead\" does not belong to a drums pattern"},
      {"bassline b -x--------------\n", "line 1: a bassline has 16 steps of x, o, 5, - and ., not starting with -"},
      {kPatterns + "drums beat\n", "line 5: drums beat defined twice"},
      {kPatterns + section + "  lead c5:8 d5:4\nplay A tempo 120\n", "line 9: bar 1 of the lead has 12 steps, not 16"},
      {kPatterns + section + "  lead h5:16\nplay A tempo 120\n",
       "line 9: a lead note is NOTE:STEPS or -:STEPS, not h5:16"},
      {kPatterns + section + "  lead c5:16 | c5:16\nplay A tempo 120\n",
       "line 9: the lead has more bars than the chords"},
      {kPatterns + section + "  crash 2\nplay A tempo 120\n", "line 9: crash names bars from 1 to 1"},
      {kPatterns + "section A\n  chords C H\n", "line 6: unknown chord H"},
      {kPatterns + "section A\n  chords C\n  drums none\n  bass root\n", "line 7: no drums none"},
      {kPatterns + "section A\n  chords C C\n  drums beat beat beat\n  bass root\n",
       "line 7: drums names one entry or one a bar"},
      {kPatterns + section + "play A\n", "line 9: the first play needs a tempo"},
      {kPatterns + section + "play B tempo 120\n", "line 9: no section B"},
      {kPatterns + section + "play A tempo 1000\n", "line 9: a tempo is a whole number of beats per minute, 20 to 400"},
      {kPatterns + section, "line 8: the score plays no section"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The text is printed on failure to show which case it was.
    EXPECT_FALSE(parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
