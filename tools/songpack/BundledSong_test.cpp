// The bundled song as the game will meet it: its charts, made from the score in the repository,
// read back with the game's chart reader; its committed package decoded and measured.

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "songs/Midi/KBMidiFile.h"
#include "tools/songpack/AudioFileInfo.h"
#include "tools/songpack/ChartGenerator.h"
#include "tools/songpack/ScoreTimeline.h"

namespace {

namespace fs = std::filesystem;

// Names both the folder of the score and the folder of the package.
const char* kSongId = "paperlanterns";
constexpr double kHoldThreshold = 0.2;  // the game's shortest hold note, in seconds

// The root of the source tree, from the environment; without the variable the tests must run from
// that root.
fs::path sourceDir() {
  const char* dir = std::getenv("BOPBOP_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(".");
}

// One chart as the game sees it: the notes of its first track with their lengths.
struct ReadChart {
  Ref<KBMidiFile> file;
  std::vector<std::pair<double, double>> notes;  // start, duration
  std::multiset<int> noteNumbers;
  std::vector<std::string> markers;
  double lastEventTime = 0;
};

// Pairs each note-on with the next note-off of the same number. A file that cannot be read or has
// no tracks gives a chart without notes. Notes are listed in the order they end, not start: a hold
// from 1.0 to 2.0 comes after a tap from 1.5 to 1.6.
ReadChart readChart(const fs::path& path) {
  ReadChart chart;
  chart.file = KBMidiFile::createWithContentsOfFile(path.string());
  if (!chart.file || chart.file->tracks().empty()) return chart;
  // Start times of the notes still sounding, by note number. A second note-on replaces the earlier
  // start, and a note-off without a start is passed over.
  std::map<int, double> open;
  for (const Ref<KBMidiEvent>& event : chart.file->tracks().front()->events()) {
    chart.lastEventTime = std::max(chart.lastEventTime, event->time());
    if (event->type() == KBMidiEvent::kMarker) chart.markers.push_back(event->text());
    if (event->type() == KBMidiEvent::kNoteOn) {
      open[event->note()] = event->time();
      chart.noteNumbers.insert(event->note());
    }
    if (event->type() == KBMidiEvent::kNoteOff && open.count(event->note())) {
      chart.notes.push_back({open[event->note()], event->time() - open[event->note()]});
      open.erase(event->note());
    }
  }
  return chart;
}

class BundledSongTest : public testing::Test {
 protected:
  // Builds the charts once for the whole suite, through real files because the reader takes a
  // path. The tests share the result and must leave it unchanged.
  static void SetUpTestSuite() {
    std::string error;
    std::optional<SongScore> parsed =
        SongScore::parseFile((sourceDir() / "tools/song-sources" / kSongId / "score.txt").string(), &error);
    ASSERT_TRUE(parsed) << error;
    ScoreTimeline timeline = ScoreTimeline::fromScore(*parsed);
    songEnd_ = timeline.end;
    // The process id keeps runs that overlap from writing into each other's folder.
    fs::path folder = fs::temp_directory_path() / ("bundled-song-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    charts_ = new std::map<int, ReadChart>;
    for (int level = ChartGenerator::kFirstLevel; level <= ChartGenerator::kLastLevel; ++level) {
      fs::path path = folder / ("level" + std::to_string(level) + ".mid");
      std::vector<uint8_t> bytes = ChartGenerator::midiForLevel(*parsed, timeline, level);
      // The unnamed stream closes at the end of this statement, so the file is complete before
      // readChart opens it.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      (*charts_)[level] = readChart(path);
    }
    fs::remove_all(folder);
  }
  static void TearDownTestSuite() { delete charts_; }

  static fs::path package() { return sourceDir() / "resources/Tracks" / (std::string(kSongId) + ".track"); }

  static inline std::map<int, ReadChart>* charts_ = nullptr;
  static inline double songEnd_ = 0;
};

TEST_F(BundledSongTest, EveryLevelReadsWithTheChartReader) {
  for (const auto& [level, chart] : *charts_) {
    ASSERT_TRUE(chart.file) << "level " << level;
    EXPECT_EQ(chart.file->title(), "Paper Lanterns");
    EXPECT_EQ(chart.file->copyrightInfo(), "BopBop House Band");
    EXPECT_EQ(chart.file->trackID(), 10001);
    // The tap track and the beat track for scripts.
    EXPECT_EQ(chart.file->tracks().size(), 2u);
  }
}

TEST_F(BundledSongTest, HigherLevelsHaveMoreNotes) {
  // Starts at the second level, since each is compared with the one below; an equal count fails
  // too.
  for (int level = ChartGenerator::kFirstLevel + 1; level <= ChartGenerator::kLastLevel; ++level)
    EXPECT_GT((*charts_)[level].notes.size(), (*charts_)[level - 1].notes.size()) << "level " << level;
}

TEST_F(BundledSongTest, ChartsUseOnlyTheLaneNotesWithHoldsAndShakes) {
  const std::set<int> claimed = {ChartGenerator::kLeftLaneNote, ChartGenerator::kMiddleLaneNote,
                                 ChartGenerator::kRightLaneNote, ChartGenerator::kShakeNote};
  for (const auto& [level, chart] : *charts_) {
    for (int note : chart.noteNumbers) EXPECT_TRUE(claimed.count(note)) << "level " << level << " note " << note;
    for (int lane : {ChartGenerator::kLeftLaneNote, ChartGenerator::kMiddleLaneNote, ChartGenerator::kRightLaneNote})
      EXPECT_GT(chart.noteNumbers.count(lane), 4u) << "level " << level << " lane " << lane;
    EXPECT_GE(chart.noteNumbers.count(ChartGenerator::kShakeNote), 4u) << "level " << level;
    size_t holds = 0;
    // Each comparison adds 0 or 1. The upper limit below uses whole-number division: for 100 notes
    // it is 33, so at most 32 may be holds.
    for (const auto& [start, duration] : chart.notes) holds += duration >= kHoldThreshold;
    EXPECT_GE(holds, 3u) << "level " << level;
    EXPECT_LT(holds, chart.notes.size() / 3) << "level " << level;
  }
}

TEST_F(BundledSongTest, TheFirstNoteHasTimeToTravelDownItsLane) {
  constexpr double kTravelSeconds = 2.4;  // a lane's default time window
  for (const auto& [level, chart] : *charts_) {
    ASSERT_FALSE(chart.notes.empty());
    double first = chart.notes.front().first;
    // The list is in order of note ends, so the earliest start has to be searched for.
    for (const auto& note : chart.notes) first = std::min(first, note.first);
    EXPECT_GE(first, kTravelSeconds) << "level " << level;
  }
}

TEST_F(BundledSongTest, NoTwoNotesStartTogether) {
  for (const auto& [level, chart] : *charts_) {
    std::set<double> starts;
    // The second value from insert is false when the start is already in the set, which takes two
    // exactly equal times.
    for (const auto& note : chart.notes)
      EXPECT_TRUE(starts.insert(note.first).second) << "level " << level << " at " << note.first;
  }
}

TEST_F(BundledSongTest, ChartsCarryIdAndSectionMarkers) {
  for (const auto& [level, chart] : *charts_) {
    const std::vector<std::string>& markers = chart.markers;
    // The id marker is built from the score's two id numbers and "Chorus" from a section name, so
    // both kinds must survive writing and reading.
    EXPECT_NE(std::find(markers.begin(), markers.end(), "ID: 1 1"), markers.end()) << "level " << level;
    EXPECT_NE(std::find(markers.begin(), markers.end(), "Chorus"), markers.end()) << "level " << level;
  }
}

TEST_F(BundledSongTest, PackageAudioLastsAsLongAsTheChart) {
  std::string error;
  std::optional<AudioFileInfo> audio = AudioFileInfo::read((package() / "audio.m4a").string(), &error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->codec, "aac");
  // The time of the last event in the top level's first track. The audio must run past it, yet end
  // within 3 seconds of the timeline.
  double lastNote = (*charts_)[ChartGenerator::kLastLevel].lastEventTime;
  EXPECT_GT(audio->seconds, lastNote);
  EXPECT_NEAR(audio->seconds, songEnd_, 3.0);
  EXPECT_LT(fs::file_size(package() / "audio.m4a"), 1'500'000u);
}

TEST_F(BundledSongTest, PackageInfoNamesTheLevelsAndTheAudioLength) {
  std::ifstream file(package() / "info.plist", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  plist_t info = nullptr;
  std::string xml = text.str();
  // The parser takes the whole text from memory; info stays null when it is not a valid XML
  // property list.
  plist_from_xml(xml.data(), uint32_t(xml.size()), &info);
  ASSERT_NE(info, nullptr);
  plist_t levels = plist_dict_get_item(info, "availableDifficultyLevels");
  ASSERT_NE(levels, nullptr);
  std::vector<uint64_t> values;
  for (uint32_t i = 0; i < plist_array_get_size(levels); ++i) {
    uint64_t level = 0;
    plist_get_uint_val(plist_array_get_item(levels, i), &level);
    values.push_back(level);
  }
  // The order counts as well: the same levels listed differently would fail.
  EXPECT_EQ(values, (std::vector<uint64_t>{1, 2, 3, 4}));
  double duration = 0;
  plist_get_real_val(plist_dict_get_item(info, "audioFileDuration"), &duration);
  EXPECT_NEAR(duration, songEnd_, 3.0);
  char* title = nullptr;
  // The string is a copy that the caller must free, while the items looked up belong to info and
  // go with plist_free.
  plist_get_string_val(plist_dict_get_item(info, "kBBHDownloadableItemTitleKey"), &title);
  EXPECT_STREQ(title, "Paper Lanterns");
  free(title);
  plist_free(info);
}

}  // namespace
