/*
 * Checks charts read from MIDI files built with MidiFileWriter, and the tempo lookup on charts
 * filled by hand. The read helpers write chart.mid into the test's own temporary folder and load
 * it through createWithContentsOfFile, so the whole path from file to events is covered. Tables of
 * cases compare events, marker fields and log lines, while two tests with fixed random seeds check
 * the tempo index against a plain search from the end of the changes. The rest cover truncated
 * input, the kept bytes and class lookup by name.
 */
#include "songs/Midi/KBMidiFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/NSLogCapture.h"
#include "platform/runtime/Class.h"
#include "testing/MidiFileWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

class KBMidiFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kbmidifile-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the folder name is taken only after the
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  Ref<KBMidiFile> read(const MidiFileWriter& midi) {
    // EXPECT, as ASSERT needs a function that returns void; a failed write shows up here before
    // the read.
    EXPECT_TRUE(midi.writeTo(path("chart.mid")));
    return KBMidiFile::createWithContentsOfFile(path("chart.mid"));
  }

  Ref<KBMidiFile> readBytes(const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // they are read back.
    std::ofstream(path("chart.mid"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return KBMidiFile::createWithContentsOfFile(path("chart.mid"));
  }

  fs::path folder_;
};

// ---- events -----------------------------------------------------------------------------------

struct Event {
  int32_t type;
  double time;
  double quarterNotes;
  // Zeros and empty text are what a new KBMidiEvent holds, so note cases can leave the text out.
  int32_t note = 0, channel = 0, velocity = 0;
  std::string text = "";
};

struct ConversionCase {
  const char* name;
  MidiFileWriter midi;
  std::vector<std::vector<Event>> tracks;
};

MidiFileWriter fileOf(uint16_t format, uint16_t division) { return MidiFileWriter(format, division); }

constexpr int32_t kOn = KBMidiEvent::kNoteOn, kOff = KBMidiEvent::kNoteOff, kMarker = KBMidiEvent::kMarker;

TEST_F(KBMidiFileTest, NotesAndMarkersBecomeTimedEvents) {
  // The first argument of the writer's event calls is a delta from the event before. In the case
  // that adds the segment before a tempo change, the notes fall on ticks 480, 960 and 1680: 480
  // ticks at 120 beats per minute take 0.5 seconds, the next 480 at 60 take 1.0, 240 more at 60
  // take 0.5 and the last 480 at 240 take 0.25. The last note so comes at 2.25 seconds and 1680 /
  // 480 = 3.5 quarter notes.
  ConversionCase cases[] = {
      {"a tempo of 500000 microseconds at tick 0",
       fileOf(0, 480).track().tempo(0, 500000).noteOn(960, 0, 60, 100).noteOff(480, 0, 60, 64).endOfTrack(),
       {{{kOn, 1.0, 2.0, 60, 0, 100}, {kOff, 1.5, 3.0, 60, 0, 64}}}},
      {"no tempo change plays at 120 beats per minute",
       fileOf(0, 96).track().noteOn(48, 5, 40, 1).endOfTrack(),
       {{{kOn, 0.25, 0.5, 40, 5, 1}}}},
      {"a note on with velocity 0 is a note off",
       fileOf(0, 96).track().noteOn(0, 1, 60, 90).noteOn(96, 1, 60, 0).endOfTrack(),
       {{{kOn, 0.0, 0.0, 60, 1, 90}, {kOff, 0.5, 1.0, 60, 1, 0}}}},
      {"running status",
       fileOf(0, 96).track().noteOn(0, 2, 60, 100).event(96, {62, 90}).event(96, {60, 0}).endOfTrack(),
       {{{kOn, 0.0, 0.0, 60, 2, 100}, {kOn, 0.5, 1.0, 62, 2, 90}, {kOff, 1.0, 2.0, 60, 2, 0}}}},
      {"times after a tempo change add the segment before it",
       fileOf(0, 480).track().tempo(0, 500000).noteOn(480, 0, 60, 1).tempo(0, 1000000).noteOn(480, 0, 61, 1)
           .tempo(240, 250000).noteOn(480, 0, 62, 1).endOfTrack(),
       {{{kOn, 0.5, 1.0, 60, 0, 1}, {kOn, 1.5, 2.0, 61, 0, 1}, {kOn, 2.25, 3.5, 62, 0, 1}}}},
      {"a first tempo change after tick 0 follows 120 beats per minute",
       fileOf(0, 96).track().noteOn(96, 0, 60, 1).tempo(96, 1000000).noteOn(96, 0, 61, 1).endOfTrack(),
       {{{kOn, 0.5, 1.0, 60, 0, 1}, {kOn, 2.0, 3.0, 61, 0, 1}}}},
      {"a tempo of zero is ignored",
       fileOf(0, 480).track().tempo(0, 0).noteOn(480, 0, 60, 1).endOfTrack(),
       {{{kOn, 0.5, 1.0, 60, 0, 1}}}},
      {"markers keep their whole text and the time of their tick",
       fileOf(0, 480).track().marker(240, "INSTRUMENT: Bass").marker(240, "GAMEDRIVER:x\0tail"sv).endOfTrack(),
       {{{kMarker, 0.25, 0.5, 0, 0, 0, "INSTRUMENT: Bass"}, {kMarker, 0.5, 1.0, 0, 0, 0, "GAMEDRIVER:x"}}}},
      {"format 1: the tempo map of the first track times the later ones",
       fileOf(1, 480).track().tempo(0, 500000).tempo(960, 250000).endOfTrack()
           .track().noteOn(480, 0, 60, 1).noteOn(960, 0, 61, 1).endOfTrack(),
       {{{kOn, 0.5, 1.0, 60, 0, 1}, {kOn, 1.25, 3.0, 61, 0, 1}}}},
      {"format 1: the tempo track times later tracks and tracks without notes or markers go",
       fileOf(1, 480).track().tempo(0, 250000).endOfTrack()
           .track().noteOn(480, 0, 60, 1).noteOff(480, 0, 60).endOfTrack()
           .track().event(0, {0xB0, 7, 100}).event(0, {0xC0, 1}).meta(0, 1, "text").endOfTrack()
           .track().marker(960, "ID:1 2").endOfTrack(),
       {{{kOn, 0.25, 1.0, 60, 0, 1}, {kOff, 0.5, 2.0, 60, 0, 0}}, {{kMarker, 0.5, 2.0, 0, 0, 0, "ID:1 2"}}}},
  };
  for (ConversionCase& c : cases) {
    Ref<KBMidiFile> file = read(c.midi);
    ASSERT_TRUE(file) << c.name;
    ASSERT_EQ(file->tracks().size(), c.tracks.size()) << c.name;
    for (size_t t = 0; t < c.tracks.size(); ++t) {
      const std::vector<Ref<KBMidiEvent>>& events = file->tracks()[t]->events();
      ASSERT_EQ(events.size(), c.tracks[t].size()) << c.name << " track " << t;
      for (size_t e = 0; e < events.size(); ++e) {
        const Event& want = c.tracks[t][e];
        const KBMidiEvent& got = *events[e];
        SCOPED_TRACE(std::string(c.name) + " track " + std::to_string(t) + " event " + std::to_string(e));
        EXPECT_EQ(got.type(), want.type);
        EXPECT_DOUBLE_EQ(got.time(), want.time);
        EXPECT_DOUBLE_EQ(got.timeInQuarterNotes(), want.quarterNotes);
        EXPECT_EQ(got.note(), want.note);
        EXPECT_EQ(got.channel(), want.channel);
        EXPECT_EQ(got.velocity(), want.velocity);
        EXPECT_EQ(got.text(), want.text);
      }
    }
  }
}

TEST_F(KBMidiFileTest, TimesAndTemposAreKeptInDoublePrecision) {
  // 500001 microseconds per quarter: single precision would be off in the seventh digit.
  Ref<KBMidiFile> file = read(fileOf(0, 480).track().tempo(0, 500001).noteOn(7, 0, 60, 1).endOfTrack());
  ASSERT_TRUE(file);
  ASSERT_EQ(file->tempoChanges().size(), 1u);
  // This is 60000000 / 500001, not rounded to 120.
  EXPECT_NEAR(file->tempoChanges()[0]->tempo(), 119.99976000047999904, 1e-12);
  EXPECT_EQ(file->tempoChanges()[0]->startTime(), 0.0);
  // 7 ticks at 500001 microseconds per 480 ticks are about 0.00729 seconds; the tolerance is only
  // around ten units in the last place of a double that size.
  EXPECT_NEAR(file->tracks()[0]->events()[0]->time(), 7.0 * 500001 / 480e6, 1e-17);
  EXPECT_EQ(file->tempo(), 120.0) << "tempo changes do not set the chart's tempo";
  EXPECT_EQ(file->timeDivision(), 480.0);
}

TEST_F(KBMidiFileTest, SecondsForTimeIntegratesEveryTempoSegment) {
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    KBMidiFile file;
    // Divisions run from 24 to 983, never zero, which secondsForTime could not divide by.
    file.setTimeDivision(double(24 + random() % 960));
    std::vector<std::pair<double, double>> changes;  // start tick, tempo, in the order given
    for (int i = int(random() % 8); i > 0; --i) {
      // Starts are multiples of 100 up to 900 in random order, so a later change can start before
      // or together with earlier ones and hide them.
      changes.emplace_back(double(random() % 10 * 100), double(40 + random() % 200));
      file.setTempoStartTime(changes.back().second, changes.back().first);
    }
    // Walk the ticks one by one, each at the tempo a search from the end of the changes gives.
    double seconds = 0;
    for (int tick = 0; tick <= 1200; ++tick) {
      // Compared before the tick's own length is added: seconds then holds the time at which the
      // tick begins, 0 for tick 0. The margin takes in the rounding of up to 1200 additions.
      EXPECT_NEAR(file.secondsForTime(tick), seconds, 1e-9) << round << " " << tick;
      double tempo = 120;
      for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        // The first hit from the end is the change added last among those that have started, the
        // rule the index has to reproduce.
        if (it->first <= tick) {
          tempo = it->second;
          break;
        }
      }
      seconds += 60.0 / tempo / file.timeDivision();
    }
  }
}

// ---- markers and text events ------------------------------------------------------------------

TEST_F(KBMidiFileTest, MarkersSetTitleArtistAndTrackID) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, std::string>> texts;  // meta type, text
    std::string title, copyrightInfo;
    // "7 -3" makes 7 × 10000 - 3 = 69997. 99999999999 is clamped to 2147483647, which gives
    // 2147483647 × 10000 + 1 = 21474836470001.
    NSInteger trackID;
  } cases[] = {
      {"title trimmed of white space and newlines", {{6, "TITLE:  My Song \r\n"}}, "My Song", "", 0},
      {"artist in the copyright field", {{6, "ARTIST:\tSomeone "}}, "", "Someone", 0},
      {"copyright text, then an artist marker", {{2, " (c) Label"}, {6, "ARTIST:Band"}}, "", "Band", 0},
      {"an artist marker, then copyright text", {{6, "ARTIST:Band"}, {2, " (c) Label"}}, "", " (c) Label", 0},
      {"prefixes are case sensitive", {{6, "title:x"}, {6, "Artist:y"}, {6, "id:1 2"}}, "", "", 0},
      {"id of two numbers", {{6, "ID:12 345"}}, "", "", 120345},
      {"id trimmed, with signs", {{6, "ID:  7 -3 \n"}}, "", "", 69997},
      {"id of one number leaves the id", {{6, "ID:12 345"}, {6, "ID:12"}}, "", "", 120345},
      {"id split at single spaces", {{6, "ID:12 345"}, {6, "ID:12  345"}}, "", "", 120345},
      {"id numbers are read like integer values", {{6, "ID:4x 9y"}}, "", "", 40009},
      {"huge id numbers are clamped, not overflowed", {{6, "ID:99999999999 1"}}, "", "", 21474836470001},
      {"text that is not UTF-8 is read as Latin-1", {{6, "TITLE:Caf\xE9"}, {2, "\xA9 Label"}}, "Caf\u00E9",
       "\u00A9 Label", 0},
      {"other text types are ignored", {{1, "TITLE:a"}, {3, "ARTIST:b"}, {5, "ID:1 2"}}, "", "", 0},
  };
  for (const Case& c : cases) {
    MidiFileWriter midi(0, 480);
    midi.track();
    size_t markers = 0;
    for (const auto& [type, text] : c.texts) {
      midi.meta(0, type, text);
      markers += type == 6;
    }
    // The note keeps the track in cases without a marker, which cleanUp would otherwise remove,
    // and accounts for the + 1 below.
    midi.noteOn(0, 0, 60, 1).endOfTrack();
    Ref<KBMidiFile> file = read(midi);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->title(), c.title) << c.name;
    EXPECT_EQ(file->copyrightInfo(), c.copyrightInfo) << c.name;
    EXPECT_EQ(file->trackID(), c.trackID) << c.name;
    EXPECT_EQ(file->tracks()[0]->events().size(), markers + 1) << c.name << ": every marker is also an event";
  }
}

// ---- tempo lookup -----------------------------------------------------------------------------

TEST_F(KBMidiFileTest, TempoForTimeTakesTheLastChangeNotAfterTheTick) {
  // No division is set here: tempoForTime works in ticks alone.
  KBMidiFile file;
  EXPECT_EQ(file.tempoForTime(0), 120.0);
  file.setTempoStartTime(100, 0);
  file.setTempoStartTime(200, 960);
  // Starts before the change at 960 that is already there and hides it, so 300 holds from 480 on
  // until the next call adds a new change at 960.
  file.setTempoStartTime(300, 480);
  file.setTempoStartTime(400, 960);
  // Each start tick is tried together with a tick before it, as a change applies from its own tick
  // on; before tick 0 the default of 120 holds.
  const std::pair<double, double> expected[] = {{-1, 120}, {0, 100}, {479.5, 100}, {480, 300},
                                                {959, 300}, {960, 400}, {1e12, 400}};
  for (auto [tick, tempo] : expected) EXPECT_EQ(file.tempoForTime(tick), tempo) << tick;
  // A change at tick 0 added last hides the four before it in the lookup, yet tempoChanges still
  // lists all five.
  file.setTempoStartTime(500, 0);
  EXPECT_EQ(file.tempoForTime(-1), 120.0);
  EXPECT_EQ(file.tempoForTime(0), 500.0);
  EXPECT_EQ(file.tempoForTime(1e12), 500.0);
  EXPECT_EQ(file.tempoChanges().size(), 5u);
}

TEST_F(KBMidiFileTest, TempoForTimeMatchesASearchFromTheEndOfTheChanges) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<Ref<KBMidiTempoMap>> changes;
    for (int i = int(random() % 12); i > 0; --i) {
      changes.push_back(makeRef<KBMidiTempoMap>(double(random() % 8 * 100), double(60 + random() % 200)));
    }
    // One chart gets the changes one at a time, the other as a whole list; both ways must build
    // the same index.
    KBMidiFile appended, assigned;
    for (const Ref<KBMidiTempoMap>& change : changes) appended.setTempoStartTime(change->tempo(), change->startTime());
    assigned.setTempoChanges(changes);
    // Steps of 50 meet every possible start tick and the middles between them, plus a tick before
    // 0 and ticks after the last start at 700.
    for (double tick = -50; tick < 900; tick += 50) {
      double expected = 120;
      for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if ((*it)->startTime() <= tick) {
          expected = (*it)->tempo();
          break;
        }
      }
      EXPECT_EQ(appended.tempoForTime(tick), expected) << round << " " << tick;
      EXPECT_EQ(assigned.tempoForTime(tick), expected) << round << " " << tick;
    }
  }
}

// ---- failures ---------------------------------------------------------------------------------

TEST_F(KBMidiFileTest, UnreadableFilesGiveNilAndLogTheReaderResult) {
  const std::string kFailed = "-[KBMidiFile initWithContentsOfFile:] read failed ";
  const std::string kDivision = "-[KBMidiFile initWithContentsOfFile:] time division ";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Expected lines in order: a refused division logs its reason in the header callback first,
    // then comes the failed read with the callback's own return value 1.
    std::vector<std::string> log;
  } cases[] = {
      {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, {kFailed + "4"}},
      {"cut inside a track", [] {
         std::vector<uint8_t> b = MidiFileWriter().track().noteOn(0, 0, 60, 1).endOfTrack().bytes();
         // Takes the last two bytes off the end-of-track event, so the track stops short of its
         // length.
         b.resize(b.size() - 2);
         return b;
       }(), {kFailed + "2"}},
      {"a division of zero", MidiFileWriter(0, 0).track().noteOn(0, 0, 60, 1).endOfTrack().bytes(),
       {kDivision + "0x0000 is not ticks per quarter note", kFailed + "1"}},
      {"an SMPTE division (25 frames of 40 ticks)",
       MidiFileWriter(0, 0xE728).track().noteOn(0, 0, 60, 1).endOfTrack().bytes(),
       {kDivision + "0xE728 is not ticks per quarter note", kFailed + "1"}},
  };
  for (const Case& c : cases) {
    NSLogCapture log;
    EXPECT_FALSE(readBytes(c.bytes)) << c.name;
    EXPECT_EQ(log.lines(), c.log) << c.name;
  }
  NSLogCapture log;
  EXPECT_FALSE(KBMidiFile::createWithContentsOfFile(path("missing.mid")));
  EXPECT_TRUE(log.lines().empty()) << "a file that cannot be opened is not logged";
  // A folder may open and yet not be readable, so only the null result is checked, after the log
  // has been looked at.
  EXPECT_FALSE(KBMidiFile::createWithContentsOfFile(folder_.string()));
}

TEST_F(KBMidiFileTest, EveryTruncationOfAChartGivesNil) {
  // Two tracks with a tempo, markers and a note off by running status, so that cuts fall inside
  // several kinds of event.
  MidiFileWriter midi(1, 480);
  midi.track().tempo(0, 500000).marker(0, "TITLE:Song").endOfTrack();
  midi.track().marker(0, "INSTRUMENT:Tap").noteOn(0, 0, 60, 1).event(480, {60, 0}).endOfTrack();
  std::vector<uint8_t> bytes = midi.bytes();
  NSLogCapture log;
  // Stops one byte short of the whole file; length 0 is an empty file, which opens but fails to
  // read.
  for (size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(readBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)))) << length;
  }
  // One line for each cut: the file was opened, and the failed read was logged once.
  EXPECT_EQ(log.lines().size(), bytes.size());
  EXPECT_TRUE(readBytes(bytes));
}

// ---- the file's bytes -------------------------------------------------------------------------

TEST_F(KBMidiFileTest, KeepsTheFileBytesAndWritesThemBack) {
  MidiFileWriter midi(0, 480);
  midi.track().marker(0, "TITLE:Song").noteOn(0, 0, 60, 1).endOfTrack();
  Ref<KBMidiFile> file = read(midi);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->midiData(), midi.bytes());
  for (bool atomically : {true, false}) {
    std::string copy = path(atomically ? "atomic.mid" : "plain.mid");
    ASSERT_TRUE(file->writeToFileAtomically(copy, atomically));
    Ref<KBMidiFile> again = KBMidiFile::createWithContentsOfFile(copy);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->midiData(), midi.bytes());
    EXPECT_EQ(again->title(), "Song");
  }
  // The missing folder stops mkstemp in the first call and fopen in the second.
  EXPECT_FALSE(file->writeToFileAtomically(path("no/such/folder.mid"), true));
  EXPECT_FALSE(file->writeToFileAtomically(path("no/such/folder.mid"), false));
  // The three are chart.mid, atomic.mid and plain.mid; a temporary left by the atomic write would
  // make four.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3) << "no temporary left";
}

TEST_F(KBMidiFileTest, ChartClassesAreKnownByName) {
  for (const char* name : {"KBMidiFile", "KBMidiTrack", "KBMidiEvent", "KBMidiTempoMap"}) {
    Class* cls = NSClassFromString(name);
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_EQ(cls->name(), name);
  }
}

}  // namespace
