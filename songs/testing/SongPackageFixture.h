#pragma once
// For tests of the song library: a fresh application home and a fresh main bundle, and song
// packages written into either, with info.plist entries and a chart archive made from real MIDI
// files. Also the gameplay's instruments as a stand-in: one per chart track, its notes counted
// from the track's note-ons; a track that says "GAMEDRIVER:" drives the game and has no notes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "songs/BBHLocalTrackDatabase.h"
#include "songs/BBHTrackInstrument.h"
#include "songs/ChartArchive.h"
#include "songs/Midi/KBMidiFile.h"
#include "testing/MidiFileWriter.h"

class PackageTestInstrument : public NSObject, public BBHTrackInstrument {
 public:
  explicit PackageTestInstrument(const Ref<KBMidiTrack>& track) : track_(track) {
    for (const Ref<KBMidiEvent>& event : track->events()) {
      if (event->type() == KBMidiEvent::kMarker && event->text().starts_with("GAMEDRIVER:")) driver_ = true;
      if (event->type() == KBMidiEvent::kNoteOn) taps_->addObject(event);
    }
    if (driver_) taps_ = nullptr;  // as the gameplay's instruments do
  }
  Ref<NSMutableArray> taps() const override { return taps_; }
  bool isGamePlayDriver() const override { return driver_; }
  const Ref<KBMidiTrack>& midiTrack() const { return track_; }

  static id make(const Ref<KBMidiTrack>& track) { return makeRef<PackageTestInstrument>(track); }

 private:
  Ref<KBMidiTrack> track_;
  Ref<NSMutableArray> taps_ = NSMutableArray::array();
  bool driver_ = false;
};

class SongPackageFixture : public testing::Test {
 protected:
  void SetUp() override {
    NSNotificationCenter::resetDefaultCenter();
    BBHLocalTrackDatabase::resetSharedDatabase();
    bundle_ = home_.path() + "/bundle";
    std::filesystem::create_directories(bundle_);
    NSBundle::setMainBundlePath(bundle_);
    BBHTrackInstrument::setMaker(&PackageTestInstrument::make);
  }
  void TearDown() override {
    BBHTrackInstrument::setMaker(nullptr);
    BBHLocalTrackDatabase::resetSharedDatabase();
    NSBundle::setMainBundlePath("");
  }

  std::string bundleTracks() const { return bundle_ + "/Tracks"; }
  std::string documents() const { return home_.path() + "/Documents"; }
  std::string documentsTracks() const { return documents() + "/Tracks"; }

  // A chart of the given tempo: one track of `notes` notes per entry of `tracks` (a negative
  // count makes a game-play driver track of that many notes).
  static Ref<KBMidiFile> chart(double tempo, std::initializer_list<int> tracks) {
    MidiFileWriter midi(1, 480);
    for (int notes : tracks) {
      midi.track();
      if (notes < 0) midi.marker(0, "GAMEDRIVER:Lights");
      for (int i = 0; i < std::abs(notes); ++i) midi.noteOn(i ? 240 : 0, 0, 60, 100).noteOff(240, 0, 60);
      midi.marker(0, "INSTRUMENT:Tap").endOfTrack();
    }
    return midiFile(midi, tempo);
  }

  // The chart the writer holds, read back as the song library reads it, at that tempo.
  static Ref<KBMidiFile> midiFile(const MidiFileWriter& midi, double tempo) {
    std::string path = std::filesystem::temp_directory_path() / ("fixture-" + std::to_string(getpid()) + ".mid");
    EXPECT_TRUE(midi.writeTo(path));
    Ref<KBMidiFile> file = KBMidiFile::createWithContentsOfFile(path);
    std::filesystem::remove(path);
    EXPECT_TRUE(file);
    if (file) file->setTempo(tempo);
    return file;
  }

  // Writes folder/<id>.track with the info.plist entries and, unless `charts` is nil, the chart
  // archive; answers the package's path.
  static std::string writePackage(const std::string& folder, const std::string& id, const Ref<NSDictionary>& info,
                                  const Ref<NSDictionary>& charts = nullptr) {
    std::string path = folder + "/" + id + ".track";
    std::filesystem::create_directories(path);
    if (info) {
      EXPECT_TRUE(PropertyListFile::writeToFileAtomically(info, path + "/info.plist", true));
    }
    if (charts) {
      Ref<NSData> data = chart_archive::archivedCharts(charts);
      EXPECT_TRUE(data);
      std::ofstream(path + "/" + chart_archive::kFileName, std::ios::binary)
          .write(static_cast<const char*>(data->bytes()), std::streamsize(data->length()));
    }
    return path;
  }

  // An info.plist offering the levels, with a title.
  static Ref<NSDictionary> infoWithLevels(const std::string& title, std::initializer_list<Literal> levels,
                                          std::initializer_list<Literal> bossLevels = {}) {
    return NSDictionary::dictionaryWithEntries({{"kBBHDownloadableItemTitleKey", title},
                                                {"availableDifficultyLevels", NSArray::arrayWithObjects(levels)},
                                                {"bossLevels", NSArray::arrayWithObjects(bossLevels)}});
  }

  TemporaryHome home_;
  std::string bundle_;
};
