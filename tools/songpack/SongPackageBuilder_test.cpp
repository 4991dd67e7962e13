/*
 * Builds packages from small generated files in a temporary folder and reads the results back. The
 * fixture writes the MIDI charts, encodes one second of audio with M4aWriter and draws the
 * artwork, so the tests need no stored data. sources() gives a set that builds without warnings,
 * and each test changes only what it is about. Results are checked through the property list
 * parser and the chart archive reader, not by comparing whole files.
 */
#include "tools/songpack/SongPackageBuilder.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/foundation/FileData.h"
#include "platform/foundation/NSNumber.h"
#include "songs/ChartArchive.h"
#include "testing/MidiFileWriter.h"
#include "tools/songpack/M4aWriter.h"

namespace {

namespace fs = std::filesystem;

// SetUp() makes the full set of good and bad source files for each test, and packages go to the
// "out" folder beside them.
class SongPackageBuilderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files. A folder
    // left by an earlier process with the same id is removed first.
    folder_ = fs::temp_directory_path() / ("songpack-test-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "out");
    // Tempos are microseconds per quarter note: 500000 is 120 beats per minute and 400000 is 150.
    writeChart("easy.mid", true, {500000});
    writeChart("silent.mid", false, {500000});
    writeChart("speeding.mid", true, {500000, 400000});
    StereoBuffer second(44100, 44100);
    for (size_t i = 0; i < second.frames(); ++i) second.left[i] = second.right[i] = 0.3f * float(std::sin(i * 0.0627));
    std::string error;
    ASSERT_TRUE(M4aWriter::write(path("audio.m4a"), second, M4aWriter::kDefaultBitRate, &error)) << error;
    writeWave("audio.wav", second);
    writeImage("artwork.png", 64, 64);
    writeImage("wide.png", 64, 32);
    std::ofstream(path("notes.txt")) << "not a picture";
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<uint8_t> midiBytes(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Writes a one-track chart with the title and artist as markers and, if wanted, one note half a
  // quarter long. An empty tempo list writes no tempo event. The function returns void because a
  // fatal gtest assertion needs that.
  void writeChart(const std::string& name, bool withNotes, std::vector<uint32_t> tempos) {
    MidiFileWriter midi(1, 480);
    midi.track();
    // A single tempo stands at the start. With several, each comes 480 ticks, one quarter, after
    // the one before, so the first quarter runs at MIDI's default of 120 and the first change
    // falls at tick 480.
    for (uint32_t tempo : tempos) midi.tempo(tempos.size() > 1 ? 480 : 0, tempo);
    midi.marker(0, "TITLE: Test Song").marker(0, "ARTIST: Test Band");
    if (withNotes) midi.noteOn(0, 0, 60, 100).noteOff(240, 0, 60);
    midi.endOfTrack(0);
    ASSERT_TRUE(midi.writeTo(path(name)));
  }

  void writeImage(const std::string& name, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path(name).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }

  // 16-bit PCM in a RIFF wave file: audio the game's player does not take.
  void writeWave(const std::string& name, const StereoBuffer& audio) {
    std::ofstream out(path(name), std::ios::binary);
    // Writes the low byte first, as RIFF requires: word(16, 4) gives the bytes 16, 0, 0, 0.
    auto word = [&](uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) out.put(char(value >> (8 * i)));
    };
    // A frame is two 16-bit samples, or 4 bytes, so 44100 frames take 176400 bytes.
    uint32_t dataBytes = uint32_t(audio.frames() * 4);
    out << "RIFF";
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head, then the samples.
    word(36 + dataBytes, 4);
    out << "WAVEfmt ";
    // The format chunk in order: its size, PCM, two channels, the sample rate, bytes per second,
    // bytes per frame and bits per sample.
    word(16, 4), word(1, 2), word(2, 2), word(44100, 4), word(44100 * 4, 4), word(4, 2), word(16, 2);
    out << "data";
    word(dataBytes, 4);
    // Samples pass through int16_t so that negative ones keep their two's complement form: -1
    // becomes 0xFFFF.
    for (size_t i = 0; i < audio.frames(); ++i)
      word(uint32_t(int16_t(audio.left[i] * 32767)) & 0xFFFF, 2),
          word(uint32_t(int16_t(audio.right[i] * 32767)) & 0xFFFF, 2);
  }

  // Has a chart for level 1, so no warning is raised, and leaves level 2 free for tests to fill.
  // The metadata is empty, so title and artist must come from the chart's markers.
  SongPackageSources sources() const {
    SongPackageSources sources;
    sources.id = "testsong";
    sources.charts = {{1, path("easy.mid")}, {3, path("easy.mid")}};
    sources.audio = path("audio.m4a");
    sources.artwork = path("artwork.png");
    return sources;
  }

  // Must agree with the id given in sources().
  fs::path package() const { return folder_ / "out" / "testsong.track"; }

  fs::path folder_;
};

struct PlistFree {
  void operator()(plist_t plist) const { plist_free(plist); }
};

// The pointer stays null when the text could not be parsed, which callers test before using it.
std::unique_ptr<void, PlistFree> readPlist(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  plist_t root = nullptr;
  plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
  return std::unique_ptr<void, PlistFree>(root);
}

// A missing key or a node of another type gives "<missing>", so a failed comparison says what
// happened and null is never turned into a string.
std::string stringAt(plist_t dictionary, const char* key) {
  char* value = nullptr;
  plist_t item = plist_dict_get_item(dictionary, key);
  if (!item || plist_get_node_type(item) != PLIST_STRING) return "<missing>";
  plist_get_string_val(item, &value);
  std::string text = value;
  // The library hands out its own copy of the string, which the caller has to free.
  free(value);
  return text;
}

TEST_F(SongPackageBuilderTest, WritesThePackageFilesAndTheKeysTheGameReads) {
  SongPackageSources input = sources();
  std::string error;
  // Goes through the real parser and leaves out title and artist, so one build covers both sources
  // of metadata.
  input.metadata = *SongMetadata::parse("genre = Rock\nversion = 3\nbossLevels = 3\nlevelTheme.3 = Retro\n", &error);
  SongPackageBuilder builder(input);
  ASSERT_TRUE(builder.build((folder_ / "out").string(), &error)) << error;
  EXPECT_TRUE(builder.warnings().empty());
  EXPECT_TRUE(fs::exists(package() / "audio.m4a"));
  EXPECT_TRUE(fs::exists(package() / "artwork.png"));

  std::unique_ptr<void, PlistFree> info = readPlist(package() / "info.plist");
  ASSERT_TRUE(info);
  // Title and artist come from the chart's markers when the metadata has none.
  EXPECT_EQ(stringAt(info.get(), "kBBHDownloadableItemTitleKey"), "Test Song");
  EXPECT_EQ(stringAt(info.get(), "kBBHDownloadableItemSubtitleKey"), "Test Band");
  EXPECT_EQ(stringAt(info.get(), "kBBHGenre"), "Rock");
  EXPECT_EQ(stringAt(plist_dict_get_item(info.get(), "levelThemes"), "3"), "Retro");
  uint64_t version = 0;
  plist_get_uint_val(plist_dict_get_item(info.get(), "kBBHDownloadableItemVersionKey"), &version);
  EXPECT_EQ(version, 3u);
  plist_t levels = plist_dict_get_item(info.get(), "availableDifficultyLevels");
  // The charts are for levels 1 and 3, so the second entry must be 3.
  ASSERT_EQ(plist_array_get_size(levels), 2u);
  uint64_t last = 0;
  plist_get_uint_val(plist_array_get_item(levels, 1), &last);
  EXPECT_EQ(last, 3u);
  ASSERT_EQ(plist_array_get_size(plist_dict_get_item(info.get(), "bossLevels")), 1u);
  double duration = 0;
  plist_get_real_val(plist_dict_get_item(info.get(), "audioFileDuration"), &duration);
  // AAC is coded in frames of 1024 samples, about 0.023 seconds at this rate, so the measured
  // length may differ from one second by about a frame.
  EXPECT_NEAR(duration, 1.0, 0.03);
}

// Makes a good package first, then tries one broken source at a time against the same output
// folder. Each attempt must fail with its own message and leave the first package in place.
TEST_F(SongPackageBuilderTest, RefusesSourcesTheGameCannotUseAndKeepsTheEarlierBuild) {
  std::string error;
  ASSERT_TRUE(SongPackageBuilder(sources()).build((folder_ / "out").string(), &error)) << error;
  struct Case {
    const char* what;
    std::function<void(SongPackageSources&)> change;
    const char* error;
  };
  // The messages are fragments, since the full ones hold temporary paths. For text passed as audio
  // only the prefix is fixed, because the rest comes from the audio reader.
  const Case cases[] = {
      {"id", [](SongPackageSources& s) { s.id = "../testsong"; }, "a song id is a plain folder name"},
      {"theme name", [](SongPackageSources& s) { s.metadata.themeName = "../Retro"; },
       "a theme name is a plain folder name"},
      {"level theme", [](SongPackageSources& s) { s.metadata.levelThemes[2] = "a/b"; },
       "a theme name is a plain folder name"},
      {"no charts", [](SongPackageSources& s) { s.charts.clear(); }, "a song needs at least one chart"},
      {"kids chart", [this](SongPackageSources& s) { s.charts[0] = path("easy.mid"); }, "charts are for levels 1 to 4"},
      {"missing chart", [this](SongPackageSources& s) { s.charts[2] = path("none.mid"); },
       "is not a readable MIDI file"},
      {"silent chart", [this](SongPackageSources& s) { s.charts[2] = path("silent.mid"); }, "has no notes"},
      {"wave audio", [this](SongPackageSources& s) { s.audio = path("audio.wav"); },
       "the audio must be AAC in an MPEG-4 file"},
      {"text audio", [this](SongPackageSources& s) { s.audio = path("notes.txt"); }, "the audio: "},
      {"text artwork", [this](SongPackageSources& s) { s.artwork = path("notes.txt"); }, "is not a readable PNG"},
  };
  for (const Case& c : cases) {
    SongPackageSources input = sources();
    // Marks the refused input. The first build had no genre, so a genre key in info.plist would
    // show that the package had been replaced.
    input.metadata.genre = "changed";
    c.change(input);
    std::string failure;
    EXPECT_FALSE(SongPackageBuilder(input).build((folder_ / "out").string(), &failure)) << c.what;
    EXPECT_NE(failure.find(c.error), std::string::npos) << c.what << ": " << failure;
    std::unique_ptr<void, PlistFree> info = readPlist(package() / "info.plist");
    EXPECT_TRUE(info && !plist_dict_get_item(info.get(), "kBBHGenre")) << c.what;
  }
}

// The build must succeed all the same, and the count of one shows that no other warning came with
// it.
TEST_F(SongPackageBuilderTest, WarnsOfArtworkThatIsNotSquare) {
  SongPackageSources input = sources();
  input.artwork = path("wide.png");
  SongPackageBuilder builder(input);
  std::string error;
  ASSERT_TRUE(builder.build((folder_ / "out").string(), &error)) << error;
  ASSERT_EQ(builder.warnings().size(), 1u);
  EXPECT_NE(builder.warnings()[0].find("not square"), std::string::npos);
}

TEST_F(SongPackageBuilderTest, TheChartArchiveHoldsEveryLevelAsTheGameReadsIt) {
  SongPackageSources input = sources();
  // A different file for level 2 makes a mix-up between levels visible in the comparisons below.
  input.charts[2] = path("speeding.mid");
  std::string error;
  ASSERT_TRUE(SongPackageBuilder(input).build((folder_ / "out").string(), &error)) << error;
  Ref<NSData> bytes = FileData::dataWithContentsOfFile((package() / "taptrack.bbh2_track").string());
  ASSERT_TRUE(bytes);
  Ref<NSMutableDictionary> charts = chart_archive::chartsFromData(bytes);
  ASSERT_TRUE(charts);
  EXPECT_EQ(charts->count(), 3u);
  for (int level : {1, 2, 3}) {
    Ref<KBMidiFile> chart = castRef<KBMidiFile>(charts->objectForKey(id(NSNumber::numberWithInt(level))));
    ASSERT_TRUE(chart) << level;
    // Compares the stored MIDI data with the source file byte for byte, so a chart written out
    // anew with equal notes would not pass.
    EXPECT_EQ(chart->rawData(), midiBytes(level == 2 ? "speeding.mid" : "easy.mid")) << level;
    EXPECT_EQ(chart->title(), "Test Song");
  }
  // speeding.mid ends its note after two quarters at 120 and half a quarter at 150 beats per minute.
  Ref<KBMidiFile> speeding = castRef<KBMidiFile>(charts->objectForKey(id(NSNumber::numberWithInt(2))));
  EXPECT_DOUBLE_EQ(speeding->tracks()[0]->events().back()->time(), 0.5 + 0.5 + 0.2);
}

// The song's tempo is its chart's first tempo change, as the author wrote it.
TEST_F(SongPackageBuilderTest, EachChartTakesTheTempoOfItsFirstTempoChange) {
  struct Case {
    const char* file;
    std::vector<uint32_t> microsecondsPerQuarter;
    double tempo;
  };
  // A package holds four levels: two packages.
  const std::vector<Case> packages[] = {
      {
          {"at118.mid", {508475}, 118},  // 117.99990... in the file
          {"at93.mid", {640000}, 93.75},
          {"at127.mid", {472441}, 127},  // 127.000027...
          {"slowing.mid", {508475, 600000}, 118},
      },
      {
          {"untimed.mid", {}, 120},  // no tempo change: MIDI's own default
      },
  };
  // Both passes use the same id, so the second build also replaces the package of the first.
  for (const std::vector<Case>& cases : packages) {
    SongPackageSources input = sources();
    input.charts.clear();
    for (size_t i = 0; i < cases.size(); ++i) {
      // "slowing.mid" has two tempos, so its first change comes a quarter into the song. The
      // expected 118 shows that the first change counts, not the default in force at the start.
      writeChart(cases[i].file, true, cases[i].microsecondsPerQuarter);
      // Cases take levels from 1 upward, and the loop that reads them back uses the same mapping.
      input.charts[int(i) + 1] = path(cases[i].file);
    }
    std::string error;
    ASSERT_TRUE(SongPackageBuilder(input).build((folder_ / "out").string(), &error)) << error;
    Ref<NSMutableDictionary> charts =
        chart_archive::chartsFromData(FileData::dataWithContentsOfFile((package() / "taptrack.bbh2_track").string()));
    ASSERT_TRUE(charts);
    for (size_t i = 0; i < cases.size(); ++i) {
      Ref<KBMidiFile> chart = castRef<KBMidiFile>(charts->objectForKey(id(NSNumber::numberWithInt(int(i) + 1))));
      ASSERT_TRUE(chart) << cases[i].file;
      // Compared exactly, so 117.9999 would fail: the tempo must come back as the round decimal
      // that authoredTempo() finds.
      EXPECT_EQ(chart->tempo(), cases[i].tempo) << cases[i].file;
    }
  }
}

}  // namespace
