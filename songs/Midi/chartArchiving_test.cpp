/*
 * Checks that a chart survives keyed archiving, which keys its archive uses, and how archives
 * built by hand decode. The first two tests start from a small MIDI file that convertedChart
 * writes, converts and deletes. The last one needs no MIDI file: it feeds XML property lists
 * straight to the unarchiver. Many expected values follow from the sample file, so a change to
 * convertedChart has to be carried into the tests.
 */
#include "songs/Midi/chartArchiving.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "songs/Midi/KBMidiFile.h"
#include "testing/MidiFileWriter.h"

namespace {

// The tempos are in microseconds per quarter note: 60000000 / 500000 gives 120 beats per minute at
// first, and 60000000 / 400000 gives 150 from tick 960 on.
Ref<KBMidiFile> convertedChart() {
  MidiFileWriter midi(1, 480);
  midi.track().tempo(0, 500000).tempo(960, 400000).marker(0, "TITLE:Song").marker(0, "ARTIST:Band").endOfTrack();
  // The second note-on has velocity 0, which MIDI treats as a note-off, and the field test expects
  // it to be converted to one. The ID marker is expected back as track ID 30004.
  midi.track().marker(0, "INSTRUMENT:Tap").noteOn(480, 3, 62, 100).noteOn(480, 3, 62, 0).marker(0, "ID:3 4").endOfTrack();
  // The process id keeps test processes that run at the same time from writing to one file.
  std::string path = (std::filesystem::temp_directory_path() / ("chart-archive-" + std::to_string(getpid()) + ".mid")).string();
  midi.writeTo(path);
  Ref<KBMidiFile> chart = KBMidiFile::createWithContentsOfFile(path);
  // The tests use the chart after its file is gone, so the conversion must have read all it needs
  // by now.
  std::filesystem::remove(path);
  return chart;
}

// Expects the chart inside a dictionary under the number 1, as the field test archives it. A
// failed decode is recorded here with the unarchiver's error, and the null result lets the caller
// stop.
Ref<KBMidiFile> unarchivedChart(const Ref<NSData>& data) {
  Ref<NSError> error;
  auto root = castRef<NSDictionary>(NSKeyedUnarchiver::unarchiveObjectWithData(data, &error));
  EXPECT_TRUE(root) << (error ? error->description() : "");
  return root ? castRef<KBMidiFile>(root->objectForKey(NSNumber::numberWithInt(1))) : nullptr;
}

TEST(KBMidiArchiveTest, ArchivedChartKeepsEveryField) {
  Ref<KBMidiFile> chart = convertedChart();
  ASSERT_TRUE(chart);
  // 97.5 has a fraction and differs from both tempo changes, 120 and 150, so a copy that rounded
  // the tempo or took it from the changes would be caught.
  chart->setTempo(97.5);
  // Numbers and raw data are written quite differently in the binary and the XML form, so both
  // have to make the round trip.
  for (NSPropertyListFormat format : {NSPropertyListBinaryFormat_v1_0, NSPropertyListXMLFormat_v1_0}) {
    Ref<NSKeyedArchiver> archiver = makeRef<NSKeyedArchiver>();
    archiver->setOutputFormat(format);
    archiver->encodeObjectForKey(NSDictionary::dictionaryWithObjectForKey(chart, NSNumber::numberWithInt(1)), "root");
    archiver->finishEncoding();
    Ref<KBMidiFile> copy = unarchivedChart(archiver->encodedData());
    ASSERT_TRUE(copy) << format;
    EXPECT_EQ(copy->title(), "Song");
    EXPECT_EQ(copy->copyrightInfo(), "Band");
    EXPECT_EQ(copy->trackID(), 30004);
    EXPECT_EQ(copy->timeDivision(), 480.0);
    EXPECT_EQ(copy->tempo(), 97.5);
    EXPECT_EQ(copy->midiData(), chart->midiData());
    // The size checks are ASSERTs because the lines after them index into the lists.
    ASSERT_EQ(copy->tempoChanges().size(), 2u);
    EXPECT_EQ(copy->tempoChanges()[1]->startTime(), 960.0);
    EXPECT_EQ(copy->tempoChanges()[1]->tempo(), 150.0);
    // 959 is the last tick before the second change and 960 its first, so the pair pins down that
    // a change applies from its own start time.
    EXPECT_EQ(copy->tempoForTime(959), 120.0) << "the decoded changes are looked up";
    EXPECT_EQ(copy->tempoForTime(960), 150.0);
    ASSERT_EQ(copy->tracks().size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
      const auto& original = chart->tracks()[t]->events();
      const auto& decoded = copy->tracks()[t]->events();
      ASSERT_EQ(decoded.size(), original.size());
      for (size_t e = 0; e < decoded.size(); ++e) {
        EXPECT_EQ(decoded[e]->type(), original[e]->type());
        EXPECT_EQ(decoded[e]->time(), original[e]->time());
        EXPECT_EQ(decoded[e]->timeInQuarterNotes(), original[e]->timeInQuarterNotes());
        EXPECT_EQ(decoded[e]->note(), original[e]->note());
        EXPECT_EQ(decoded[e]->channel(), original[e]->channel());
        EXPECT_EQ(decoded[e]->velocity(), original[e]->velocity());
        EXPECT_EQ(decoded[e]->text(), original[e]->text());
      }
    }
    // The loop only shows that copy and original agree; these two lines pin the values themselves.
    // Event 0 is the INSTRUMENT marker, so the note-on is event 1 and the converted note-off event
    // 2.
    EXPECT_EQ(copy->tracks()[1]->events()[1]->velocity(), 100);
    EXPECT_EQ(copy->tracks()[1]->events()[2]->type(), KBMidiEvent::kNoteOff);
  }
}

// The keys are what packages delivered by the game service carry.
TEST(KBMidiArchiveTest, ArchiveStoresTheChartKeys) {
  Ref<KBMidiFile> chart = convertedChart();
  ASSERT_TRUE(chart);
  // 97.9 tells cutting off from rounding: the "tempo" key must hold 97, not 98, while "exactTempo"
  // keeps the fraction.
  chart->setTempo(97.9);
  // Reading the archive as a plain property list shows the stored keys themselves, which decoding
  // it into a chart would hide.
  auto archive = castRef<NSDictionary>(NSPropertyListSerialization::propertyListWithDataOptionsFormatError(
      NSKeyedArchiver::archivedDataWithRootObject(chart), NSPropertyListImmutable, nullptr, nullptr));
  ASSERT_TRUE(archive);
  // A keyed archive keeps its objects in one flat array and links them by index, so a single loop
  // reaches the nested ones too.
  auto objects = castRef<NSArray>(archive->objectForKey("$objects"));
  ASSERT_TRUE(objects);
  // Each stored object's keys, by the class its "$class" names.
  std::map<std::string, std::set<std::string>> keysByClass;
  for (const id& object : *objects) {
    auto entry = castRef<NSDictionary>(object);
    // Plain values such as strings, and the class descriptions, have no "$class" and are skipped.
    if (!entry || !entry->objectForKey("$class")) continue;
    if (entry->objectForKey("tracks")) {
      EXPECT_EQ(castRef<NSNumber>(entry->objectForKey("tempo"))->doubleValue(), 97.0) << "whole beats";
      EXPECT_EQ(castRef<NSNumber>(entry->objectForKey("exactTempo"))->doubleValue(), 97.9);
    }
    std::set<std::string> keys;
    Ref<NSArray> allKeys = entry->allKeys();
    for (const id& key : *allKeys) keys.insert(castRef<NSString>(key)->utf8());
    keys.erase("$class");
    // The kind is told by a key that the other kinds lack. "tempo" would not do, as charts and
    // tempo changes both have it. Remaining objects go under "other", which is not checked.
    std::string kind = entry->objectForKey("tracks") ? "KBMidiFile"
                       : entry->objectForKey("events") ? "KBMidiTrack"
                       : entry->objectForKey("timeInQuarterNotes") ? "KBMidiEvent"
                       : entry->objectForKey("startTime") ? "KBMidiTempoMap"
                                                          : "other";
    // Keys are merged over all objects of a kind, so a key that only some events carry still
    // counts.
    keysByClass[kind].insert(keys.begin(), keys.end());
  }
  using Keys = std::set<std::string>;
  // Comparing whole sets makes an additional key fail the test as well as a missing one.
  EXPECT_EQ(keysByClass["KBMidiFile"], (Keys{"title", "copyrightInfo", "trackID", "tracks", "timeDivision",
                                             "exactTempo", "tempo", "rawData", "tempoChanges"}));
  EXPECT_EQ(keysByClass["KBMidiTrack"], Keys{"events"});
  EXPECT_EQ(keysByClass["KBMidiEvent"],
            (Keys{"type", "time", "timeInQuarterNotes", "note", "channel", "velocity", "text"}));
  EXPECT_EQ(keysByClass["KBMidiTempoMap"], (Keys{"startTime", "tempo"}));
}

// ---- archives written elsewhere ---------------------------------------------------------------

std::string uid(int value) { return "<dict><key>CF$UID</key><integer>" + std::to_string(value) + "</integer></dict>"; }

// A keyed archive whose root (object 1) is a chart with the given keys; its class is object 2, and
// an array of one string is object 3.
Ref<NSData> handArchivedChart(const std::string& keys) {
  // An object's position in the array is its uid: 0 is $null, 4 the NSArray class and 5 the
  // string. An object inserted in between would shift the numbers used here and in the cases
  // below.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>$archiver</key><string>NSKeyedArchiver</string>"
                    "<key>$version</key><integer>100000</integer>"
                    "<key>$top</key><dict><key>root</key>" + uid(1) + "</dict>"
                    "<key>$objects</key><array><string>$null</string>"
                    "<dict><key>$class</key>" + uid(2) + keys + "</dict>"
                    "<dict><key>$classname</key><string>KBMidiFile</string></dict>"
                    "<dict><key>$class</key>" + uid(4) + "<key>NS.objects</key><array>" + uid(5) + "</array></dict>"
                    "<dict><key>$classname</key><string>NSArray</string></dict>"
                    "<string>not a track</string>"
                    "</array></dict></plist>";
  return NSData::dataWithBytes(xml.data(), xml.size());
}

// A value of the wrong type must fail the whole decode, while a missing key must not. The cases
// use uid(3), the array of one string, as a list with a wrong element or as a title, and uid(5),
// the bare string, where an array belongs.
TEST(KBMidiArchiveTest, ChartsFromOtherWritersDecodeTheirTempoOrFail) {
  struct Case {
    const char* name;
    std::string keys;
    double tempo;  // < 0: the archive decodes to nil
  } cases[] = {
      {"only the whole-beat tempo", "<key>tempo</key><integer>90</integer>", 90.0},
      {"the exact tempo wins", "<key>tempo</key><integer>90</integer><key>exactTempo</key><real>90.5</real>", 90.5},
      {"no tempo at all keeps 120", "<key>timeDivision</key><real>96</real>", 120.0},
      {"tracks holding something else", "<key>tracks</key>" + uid(3), -1},
      {"tempo changes holding something else", "<key>tempoChanges</key>" + uid(3), -1},
      {"tracks that are not an array", "<key>tracks</key>" + uid(5), -1},
      {"a title that is not a string", "<key>title</key>" + uid(3), -1},
  };
  for (const Case& c : cases) {
    Ref<NSError> error;
    auto chart = castRef<KBMidiFile>(NSKeyedUnarchiver::unarchiveObjectWithData(handArchivedChart(c.keys), &error));
    if (c.tempo < 0) {
      EXPECT_FALSE(chart) << c.name;
      continue;
    }
    ASSERT_TRUE(chart) << c.name << ": " << (error ? error->description() : "");
    EXPECT_EQ(chart->tempo(), c.tempo) << c.name;
    // None of the charts that decode has a "tracks" key, so this also checks that a missing list
    // reads as an empty one.
    EXPECT_TRUE(chart->tracks().empty()) << c.name;
  }
}

}  // namespace
