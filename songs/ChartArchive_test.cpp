#include "songs/ChartArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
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
  MidiFileWriter midi(1, 480);
  midi.track().tempo(0, 500000).marker(0, "TITLE:Lanterns").marker(0, "ARTIST:Band").tempo(960, 400000)
      .endOfTrack();
  midi.track().marker(0, "INSTRUMENT: Tap").marker(0, "ID:3 4").noteOn(480, 0, 60, 100).noteOn(480, 0, 60, 0)
      .noteOff(960, 1, 62, 30).endOfTrack();
  midi.track().marker(100, "GAMEDRIVER:x").endOfTrack();
  fs::path path = fs::temp_directory_path() / ("chartarchive-" + std::to_string(getpid()) + ".mid");
  EXPECT_TRUE(midi.writeTo(path.string()));
  Ref<KBMidiFile> chart = KBMidiFile::createWithContentsOfFile(path.string());
  fs::remove(path);
  return chart;
}

void expectSameChart(const KBMidiFile& got, const KBMidiFile& want) {
  EXPECT_EQ(got.title(), want.title());
  EXPECT_EQ(got.copyrightInfo(), want.copyrightInfo());
  EXPECT_EQ(got.trackID(), want.trackID());
  EXPECT_EQ(got.timeDivision(), want.timeDivision());
  EXPECT_EQ(got.tempo(), want.tempo());
  EXPECT_EQ(got.rawData(), want.rawData()) << "the MIDI bytes, and so their MD5, survive byte for byte";
  ASSERT_EQ(got.tempoChanges().size(), want.tempoChanges().size());
  for (size_t i = 0; i < want.tempoChanges().size(); ++i) {
    EXPECT_EQ(got.tempoChanges()[i]->startTime(), want.tempoChanges()[i]->startTime());
    EXPECT_EQ(got.tempoChanges()[i]->tempo(), want.tempoChanges()[i]->tempo());
  }
  ASSERT_EQ(got.tracks().size(), want.tracks().size());
  for (size_t t = 0; t < want.tracks().size(); ++t) {
    const auto& gotEvents = got.tracks()[t]->events();
    const auto& wantEvents = want.tracks()[t]->events();
    ASSERT_EQ(gotEvents.size(), wantEvents.size()) << t;
    for (size_t e = 0; e < wantEvents.size(); ++e) {
      const KBMidiEvent& a = *gotEvents[e];
      const KBMidiEvent& b = *wantEvents[e];
      SCOPED_TRACE("track " + std::to_string(t) + " event " + std::to_string(e));
      EXPECT_EQ(a.type(), b.type());
      EXPECT_EQ(a.time(), b.time());
      EXPECT_EQ(a.timeInQuarterNotes(), b.timeInQuarterNotes());
      EXPECT_EQ(a.note(), b.note());
      EXPECT_EQ(a.channel(), b.channel());
      EXPECT_EQ(a.velocity(), b.velocity());
      EXPECT_EQ(a.text(), b.text());
    }
  }
  // The decoded tempo map answers lookups, not only its list.
  EXPECT_EQ(got.secondsForTime(2000), want.secondsForTime(2000));
}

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

TEST(ChartArchiveTest, ChartsSurviveTheArchiveWithEveryField) {
  Ref<KBMidiFile> chart = readChart();
  ASSERT_TRUE(chart);
  chart->setTempo(97.25);
  Ref<NSDictionary> charts = NSDictionary::dictionaryWithEntries({{1, chart}, {3, chart}});
  Ref<NSError> error;
  Ref<NSData> data = chart_archive::archivedCharts(charts, &error);
  ASSERT_TRUE(data) << error->description();
  Ref<NSMutableDictionary> back = chart_archive::chartsFromData(data, &error);
  ASSERT_TRUE(back) << error->description();
  ASSERT_EQ(back->count(), 2u);
  Ref<KBMidiFile> one = castRef<KBMidiFile>(back->objectForKey(NSNumber::numberWithInt(1)));
  ASSERT_TRUE(one);
  expectSameChart(*one, *chart);
  EXPECT_EQ(back->objectForKey(NSNumber::numberWithInt(3)), one) << "a chart stored twice is one object";
}

TEST(ChartArchiveTest, AnArchiveWithOnlyTheWholeTempoReadsItAsADouble) {
  Ref<KBMidiFile> chart = readChart();
  chart->setTempo(97.0);
  std::string xml = textOfData(xmlArchive(NSDictionary::dictionaryWithEntries({{2, chart}})));
  std::regex exactTempo(R"(<key>exactTempo</key>\s*<real>[^<]*</real>)");
  ASSERT_TRUE(std::regex_search(xml, exactTempo));
  xml = std::regex_replace(xml, exactTempo, "<key>tempo</key><integer>97</integer>");
  Ref<NSError> error;
  Ref<NSMutableDictionary> back = chart_archive::chartsFromData(dataOfText(xml), &error);
  ASSERT_TRUE(back) << error->description();
  EXPECT_EQ(castRef<KBMidiFile>(back->objectForKey(NSNumber::numberWithInt(2)))->tempo(), 97.0);
}

TEST(ChartArchiveTest, ArchivesThatAreNotLevelsToChartsAreRefused) {
  Ref<KBMidiFile> chart = readChart();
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
       dataOfText(std::regex_replace(good, std::regex("<string>KBMidiTrack</string>"),
                                     "<string>KBMidiEvent</string>"))},
  };
  for (const Case& c : cases) {
    Ref<NSError> error;
    EXPECT_FALSE(chart_archive::chartsFromData(c.data, &error)) << c.name;
    EXPECT_TRUE(error) << c.name;
  }
  EXPECT_FALSE(chart_archive::archivedCharts(NSDictionary::dictionaryWithEntries({{1, "chart"}})));
}

}  // namespace
