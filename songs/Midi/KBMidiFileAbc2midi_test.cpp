// Charts read from MIDI files that an outside tool wrote: abc2midi (Debian's abcmidi) turns small
// ABC tunes into Standard MIDI Files, and the note times are checked against the tune's own beats
// and tempos, worked out here without any MIDI.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "songs/Midi/KBMidiFile.h"

namespace {

namespace fs = std::filesystem;

struct TempoSegment {
  double beats;  // quarter notes that this tempo lasts; the last segment lasts for ever
  double tempo;  // quarter notes per minute
};

struct Onset {
  double beat;  // in quarter notes from the start
  int note;
};

struct AbcCase {
  const char* name;
  const char* abc;
  std::vector<TempoSegment> tempos;
  std::vector<std::vector<Onset>> tracks;  // note-on events per chart track
};

double secondsAtBeat(const std::vector<TempoSegment>& tempos, double beat) {
  double seconds = 0;
  for (size_t i = 0; i < tempos.size(); ++i) {
    bool last = i + 1 == tempos.size();
    double span = last ? beat : std::min(beat, tempos[i].beats);
    seconds += span * 60.0 / tempos[i].tempo;
    beat -= span;
    if (beat <= 0) break;
  }
  return seconds;
}

const AbcCase kCases[] = {
    {"one voice, slowing down in the second bar",
     "X:1\nT:Slower\nM:4/4\nL:1/4\nQ:1/4=120\nK:C\nC D E F | [Q:1/4=60] G A B c |\n",
     {{4, 120}, {0, 60}},
     {{{0, 60}, {1, 62}, {2, 64}, {3, 65}, {4, 67}, {5, 69}, {6, 71}, {7, 72}}}},
    {"two voices and two tempo changes",
     "X:1\nT:Two Voices\nM:4/4\nL:1/8\nQ:1/4=100\nK:G\nV:1\nG2 A2 B2 c2 | [Q:1/4=150] d2 e2 f2 g2 |"
     " [Q:1/4=75] g4 d4 |\nV:2\nG,4 D,4 | G,4 D,4 | G,8 |\n",
     {{4, 100}, {4, 150}, {0, 75}},
     {{{0, 67}, {1, 69}, {2, 71}, {3, 72}, {4, 74}, {5, 76}, {6, 78}, {7, 79}, {8, 79}, {10, 74}},
      {{0, 55}, {2, 50}, {4, 55}, {6, 50}, {8, 55}}}},
    {"eighth notes in 6/8 at a dotted-quarter beat",
     "X:1\nT:Jig\nM:6/8\nL:1/8\nQ:3/8=80\nK:D\nDEF GAB | [Q:3/8=40] ABc d3 |\n",
     {{3, 120}, {0, 60}},
     {{{0, 62}, {0.5, 64}, {1, 66}, {1.5, 67}, {2, 69}, {2.5, 71}, {3, 69}, {3.5, 71}, {4, 73}, {4.5, 74}}}},
};

class KBMidiFileAbc2midiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "abc2midi-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  Ref<KBMidiFile> convert(const std::string& abc) {
    fs::path source = folder_ / "tune.abc", midi = folder_ / "tune.mid";
    std::ofstream(source) << abc;
    std::string command = "abc2midi '" + source.string() + "' -o '" + midi.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "abc2midi is installed by scripts/install-deps";
    return KBMidiFile::createWithContentsOfFile(midi.string());
  }

  fs::path folder_;
};

TEST_F(KBMidiFileAbc2midiTest, NoteTimesFollowTheTuneThroughItsTempoChanges) {
  for (const AbcCase& c : kCases) {
    Ref<KBMidiFile> chart = convert(c.abc);
    ASSERT_TRUE(chart) << c.name;
    ASSERT_EQ(chart->tracks().size(), c.tracks.size()) << c.name;
    double slowest = 1e9;
    for (const TempoSegment& segment : c.tempos) slowest = std::min(slowest, segment.tempo);
    // abc2midi starts each note one tick after its beat.
    double oneTick = 60.0 / slowest / chart->timeDivision() + 1e-9;
    for (size_t t = 0; t < c.tracks.size(); ++t) {
      std::vector<const KBMidiEvent*> onsets;
      for (const Ref<KBMidiEvent>& event : chart->tracks()[t]->events())
        if (event->type() == KBMidiEvent::kNoteOn) onsets.push_back(event.get());
      ASSERT_EQ(onsets.size(), c.tracks[t].size()) << c.name << " track " << t;
      for (size_t i = 0; i < onsets.size(); ++i) {
        SCOPED_TRACE(std::string(c.name) + " track " + std::to_string(t) + " note " + std::to_string(i));
        EXPECT_EQ(onsets[i]->note(), c.tracks[t][i].note);
        EXPECT_NEAR(onsets[i]->time(), secondsAtBeat(c.tempos, c.tracks[t][i].beat), oneTick);
        EXPECT_NEAR(onsets[i]->timeInQuarterNotes(), c.tracks[t][i].beat, 1.0 / chart->timeDivision() + 1e-9);
      }
    }
  }
}

}  // namespace
