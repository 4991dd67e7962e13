/*
 * Checks the printed text for plain lists, for chart archives made by the program's own archiver,
 * and for a handwritten archive with a cycle and a bad reference. Small outputs are compared
 * whole, so indentation and line ends count; the chart archive is searched for fragments. The last
 * test covers input that does not parse.
 */
#include "tools/dump/PropertyListDump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyListFile.h"
#include "songs/ChartArchive.h"
#include "songs/Midi/KBMidiFile.h"
#include "testing/MidiFileWriter.h"

namespace {

namespace fs = std::filesystem;

std::string dumpOf(const std::string& bytes, std::string* error = nullptr) {
  return PropertyListDump::dump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

// Passes no error pointer; if the archive did not parse, the empty text would fail the checks that
// follow.
std::string dumpOf(const Ref<NSData>& data) {
  return PropertyListDump::dump(static_cast<const uint8_t*>(data->bytes()), data->length(), nullptr);
}

TEST(PropertyListDumpTest, PlainListsShowEveryValue) {
  std::string xml =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
      "<key>name</key><string>Say \"hi\"\n</string>"
      "<key>levels</key><array><integer>1</integer><integer>-2</integer><real>0.85</real></array>"
      "<key>locked</key><false/>"
      "<key>when</key><date>2001-01-02T03:04:05Z</date>"
      "<key>bytes</key><data>TVRoZAAAAAY=</data>"
      "<key>empty</key><dict/>"
      "</dict></plist>";
  // Entries keep the order of the input. The quote and the line break in the name come out
  // escaped, and an empty dictionary still takes two lines.
  EXPECT_EQ(dumpOf(xml),
            "XML property list\n"
            "{\n"
            "  name = \"Say \\\"hi\\\"\\n\"\n"
            "  levels = [\n"
            "    1\n"
            "    -2\n"
            "    0.85\n"
            "  ]\n"
            "  locked = false\n"
            "  when = 2001-01-02T03:04:05Z\n"
            "  bytes = <8 bytes: 4d546864 00000006>\n"
            "  empty = {\n"
            "  }\n"
            "}\n");
}

TEST(PropertyListDumpTest, ChartArchivesShowTheirObjectsOnce) {
  MidiFileWriter midi(0, 480);
  midi.track().marker(0, "TITLE:Song").noteOn(480, 0, 60, 100).endOfTrack();
  // The process number keeps test processes that run at the same time from sharing a file.
  fs::path path = fs::temp_directory_path() / ("dump-test-" + std::to_string(getpid()) + ".mid");
  ASSERT_TRUE(midi.writeTo(path.string()));
  Ref<KBMidiFile> chart = KBMidiFile::createWithContentsOfFile(path.string());
  // Removed before the assertion, so a chart that fails to load leaves no file behind.
  fs::remove(path);
  ASSERT_TRUE(chart);
  // Both levels hold the same object, which the archive stores once and refers to twice.
  Ref<NSDictionary> charts = NSDictionary::dictionaryWithEntries({{1, chart}, {2, chart}});
  std::string text = dumpOf(chart_archive::archivedCharts(charts));
  EXPECT_EQ(text.rfind("keyed archive (binary property list, ", 0), 0u) << text;
  // Most object numbers are left out, so the test does not depend on the order in which the
  // archiver numbers them. The note comes 480 ticks in at 480 ticks per quarter; with no tempo
  // event the tempo is 120, which makes 0.5 seconds. In the raw data 01e0 is that division, and
  // the next group boundary falls inside "MTrk".
  for (const char* line : {"root = NSDictionary #1 {\n", "  1 = KBMidiFile #", "    title = \"Song\"\n",
                           "        KBMidiEvent #", "            text = \"TITLE:Song\"\n", "            note = 60\n",
                           "            time = 0.5\n", "    rawData = <",
                           " bytes: 4d546864 00000006 00000001 01e04d54 726b0000 ", "    exactTempo = 120\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // Searching from the second entry on makes sure the mark belongs to it and not to something
  // earlier.
  size_t second = text.find("  2 = KBMidiFile #");
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.find(" (shown above)\n", second), std::string::npos) << "the shared chart is not repeated";
}

TEST(PropertyListDumpTest, ArchivesFromOtherWritersAndBrokenReferencesStillShow) {
  // XML has no type for references, so they are written as dictionaries with the key CF$UID.
  auto uid = [](int n) { return "<dict><key>CF$UID</key><integer>" + std::to_string(n) + "</integer></dict>"; };
  std::string xml =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
      "<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>"
      "<key>$top</key><dict><key>root</key>" + uid(1) + "</dict>"
      "<key>$objects</key><array><string>$null</string>"
      "<dict><key>$class</key>" + uid(2) + "<key>self</key>" + uid(1) + "<key>far</key>" + uid(9) +
      "<key>none</key>" + uid(0) + "<key>when</key>" + uid(3) + "</dict>"
      "<dict><key>$classname</key><string>BBHRecording</string></dict>"
      "<dict><key>$class</key>" + uid(4) + "<key>NS.time</key><real>0.5</real></dict>"
      "<dict><key>$classname</key><string>NSDate</string></dict>"
      "</array></dict></plist>";
  // Object 1 refers to itself and is named the second time. Reference 9 lies past the five
  // objects, and 0 is the null entry. Objects 2 and 4 only supply class names, so they do not
  // appear on their own.
  EXPECT_EQ(dumpOf(xml),
            "keyed archive (XML property list, 5 objects)\n"
            "root = BBHRecording #1 {\n"
            "  self = BBHRecording #1 (shown above)\n"
            "  far = <reference 9 outside the archive>\n"
            "  none = nil\n"
            "  when = NSDate #3 {\n"
            "    NS.time = 2001-01-01T00:00:00.5Z\n"
            "  }\n"
            "}\n");
}

// The text starts like a MIDI file, which is neither XML nor a binary list. The message itself is
// left open; it just has to be there.
TEST(PropertyListDumpTest, BytesThatAreNoPropertyListGiveAnError) {
  std::string error;
  EXPECT_EQ(dumpOf("MThd not a list", &error), "");
  EXPECT_FALSE(error.empty());
}

}  // namespace
