/*
 * Checks the chart archive in both directions and against bad input. The charts come from a MIDI
 * file that is written, parsed and deleted, so the raw bytes and tempo map compared after a round
 * trip are those of a real parse. One test reads the whole dictionary back, one asks for single
 * levels and expects the same charts, and one feeds every reader data that is not an archive of
 * levels to charts. The bad archives are built with the keyed archiver directly, since
 * archivedCharts itself turns down such dictionaries.
 */
#include "songs/ChartArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "songs/Midi/KBMidiFile.h"
#include "testing/MidiFileWriter.h"

namespace {

namespace fs = std::filesystem;

// A chart read from a real MIDI file: two tempo changes, markers, notes on two tracks.
Ref<KBMidiFile> readChart() {
  // MIDI tempo events count microseconds per quarter note, so the map goes from 120 to 150 beats
  // per minute at tick 960. A chart with a single tempo would not show a lost tempo change.
  MidiFileWriter midi(1, 480);
  midi.track().tempo(0, 500000).marker(0, "TITLE:Lanterns").marker(0, "ARTIST:Band").tempo(960, 400000)
      .endOfTrack();
  // In MIDI a note-on with velocity 0 counts as a note-off, so note 60 starts and ends at tick
  // 480. The note-off for 62 has no note-on before it.
  midi.track().marker(0, "INSTRUMENT: Tap").marker(0, "ID:3 4").noteOn(480, 0, 60, 100).noteOn(480, 0, 60, 0)
      .noteOff(960, 1, 62, 30).endOfTrack();
  midi.track().marker(100, "GAMEDRIVER:x").endOfTrack();
  // The process id keeps test processes that run at the same time from writing and removing each
  // other's file.
  fs::path path = fs::temp_directory_path() / ("chartarchive-" + std::to_string(getpid()) + ".mid");
  EXPECT_TRUE(midi.writeTo(path.string()));
  Ref<KBMidiFile> chart = KBMidiFile::createWithContentsOfFile(path.string());
  // The file is gone before a test looks at the chart, so what is compared later is what the chart
  // itself holds.
  fs::remove(path);
  return chart;
}

// XML output leaves class names readable in the data, so a test can swap one as text. The root is
// encoded unchecked, which lets a test archive a root of the wrong shape.
Ref<NSData> xmlArchive(const id& root) {
  auto archiver = makeRef<NSKeyedArchiver>();
  archiver->setOutputFormat(NSPropertyListXMLFormat_v1_0);
  archiver->encodeObjectForKey(root, "root");
  archiver->finishEncoding();
  return archiver->encodedData();
}

std::string textOfData(const Ref<NSData>& data) {
  return std::string(static_cast<const char*>(data->bytes()), data->length());
}

Ref<NSData> dataOfText(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }

TEST(ChartArchiveTest, LevelsMapToTheirChartsAfterTheRoundTrip) {
  Ref<KBMidiFile> chart = readChart();
  ASSERT_TRUE(chart);
  Ref<KBMidiFile> other = readChart();
  // 97.25 has an exact binary form, so it can be compared with EXPECT_EQ, and it tells this chart
  // from the other one read from the same bytes.
  other->setTempo(97.25);
  // The same chart object sits under levels 1 and 3, so that the read can show whether sharing
  // survives.
  Ref<NSDictionary> charts = NSDictionary::dictionaryWithEntries({{1, chart}, {3, chart}, {4, other}});
  Ref<NSError> error;
  Ref<NSData> data = chart_archive::archivedCharts(charts, &error);
  ASSERT_TRUE(data) << error->description();
  Ref<NSMutableDictionary> back = chart_archive::chartsFromData(data, &error);
  ASSERT_TRUE(back) << error->description();
  ASSERT_EQ(back->count(), 3u);
  auto at = [&back](int level) { return castRef<KBMidiFile>(back->objectForKey(id(NSNumber::numberWithInt(level)))); };
  ASSERT_TRUE(at(1) && at(4));
  EXPECT_EQ(at(3), at(1)) << "a chart stored twice is one object";
  EXPECT_EQ(at(4)->tempo(), 97.25);
  EXPECT_EQ(at(1)->rawData(), chart->rawData()) << "the MIDI bytes, and so their MD5, survive byte for byte";
  EXPECT_EQ(at(1)->secondsForTime(2000), chart->secondsForTime(2000)) << "the decoded tempo map integrates too";
  back->removeObjectForKey(id(NSNumber::numberWithInt(4)));
  EXPECT_EQ(back->count(), 2u) << "the charts come as a mutable copy";
}

TEST(ChartArchiveTest, OneLevelDecodesAloneAsTheWholeReadWouldGiveIt) {
  Ref<KBMidiFile> chart = readChart();
  Ref<KBMidiFile> other = readChart();
  other->setTempo(97.25);
  Ref<NSData> data =
      chart_archive::archivedCharts(NSDictionary::dictionaryWithEntries({{1, chart}, {3, chart}, {4, other}}));
  ASSERT_TRUE(data);
  // Levels 1, 3 and 4 are stored. Level 2 is not, so the lenient reader falls back to the last
  // chart, the one under 4 with tempo 97.25.
  struct Case {
    int level;
    double tempo;
  } cases[] = {{1, chart->tempo()}, {3, chart->tempo()}, {4, 97.25}, {2, 97.25} /* missing: the last chart */};
  for (const Case& c : cases) {
    Ref<NSError> error;
    Ref<KBMidiFile> one = chart_archive::chartForLevelFromData(data, NSNumber::numberWithInt(c.level), &error);
    ASSERT_TRUE(one) << c.level << ": " << error->description();
    EXPECT_EQ(one->tempo(), c.tempo) << c.level;
    EXPECT_EQ(one->rawData(), chart->rawData()) << c.level;
    EXPECT_EQ(one->secondsForTime(2000), chart->secondsForTime(2000)) << c.level;
    // The exact reader has no fallback: it gives a chart for 1, 3 and 4 and null for 2.
    EXPECT_EQ(chart_archive::ownChartForLevelFromData(data, NSNumber::numberWithInt(c.level)) != nullptr, c.level != 2) << c.level;
  }
  Ref<NSError> error;
  // With no entries there is no last chart to fall back on either, so this must fail where the
  // missing level 2 above succeeded.
  EXPECT_FALSE(chart_archive::chartForLevelFromData(chart_archive::archivedCharts(NSDictionary::dictionary()),
                                                    NSNumber::numberWithInt(1), &error));
  EXPECT_TRUE(error) << "an archive without charts has none to give";
}

TEST(ChartArchiveTest, ArchivesThatAreNotLevelsToChartsAreRefused) {
  Ref<KBMidiFile> chart = readChart();
  // A valid archive is the base of the last case, which renames the track class in its text. The
  // replacement depends on the exact XML spelling of that class name: without a match the data
  // would stay valid and the case would fail.
  std::string good = textOfData(xmlArchive(NSDictionary::dictionaryWithEntries({{1, chart}})));
  struct Case {
    const char* name;
    Ref<NSData> data;
  } cases[] = {
      {"nil", nullptr},
      {"not an archive", dataOfText("taptrack")},
      {"an array of charts", xmlArchive(NSArray::arrayWithObjects({chart}))},
      {"a string key", xmlArchive(NSDictionary::dictionaryWithEntries({{"1", chart}}))},
      {"a value that is no chart", xmlArchive(NSDictionary::dictionaryWithEntries({{1, "chart"}}))},
      {"a class outside the chart classes", xmlArchive(NSDictionary::dictionaryWithEntries({{1, NSDate::date()}}))},
      {"a track list holding an event",
       dataOfText(makeRef<NSString>(good)
                      ->stringByReplacingOccurrencesOfStringWithString("<string>KBMidiTrack</string>",
                                                                       "<string>KBMidiEvent</string>")
                      ->utf8())},
  };
  // Each input goes through all three readers with a new error object, so an error left by one
  // cannot satisfy the check of the next. The exact reader takes no error, so only its null result
  // is checked.
  for (const Case& c : cases) {
    Ref<NSError> error;
    EXPECT_FALSE(chart_archive::chartsFromData(c.data, &error)) << c.name;
    EXPECT_TRUE(error) << c.name;
    Ref<NSError> levelError;
    EXPECT_FALSE(chart_archive::chartForLevelFromData(c.data, NSNumber::numberWithInt(1), &levelError)) << c.name;
    EXPECT_TRUE(levelError) << c.name;
    EXPECT_FALSE(chart_archive::ownChartForLevelFromData(c.data, NSNumber::numberWithInt(1))) << c.name;
  }
  EXPECT_FALSE(chart_archive::archivedCharts(NSDictionary::dictionaryWithEntries({{1, "chart"}})));
}

}  // namespace
