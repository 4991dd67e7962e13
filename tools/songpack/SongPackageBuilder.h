#pragma once
// Makes a song package, the folder "<id>.track", from an author's files: a MIDI chart for each
// level, the song audio (AAC in MPEG-4), the artwork (PNG) and the metadata. The package holds
// info.plist, the chart archive "taptrack.bbh2_track" (the charts converted, each keeping its MIDI
// bytes), audio.m4a and artwork.png. Everything is
// checked before anything is written: each chart is read with the game's own chart reader and
// must hold notes, the audio is decoded to find its length. The package is put together beside
// its final place and moved there at the end, so a failed build leaves the earlier one intact.

#include <map>
#include <string>
#include <vector>

#include "platform/runtime/NSObject.h"
#include "songs/Midi/KBMidiFile.h"
#include "tools/songpack/SongMetadata.h"

struct SongPackageSources {
  std::string id;
  SongMetadata metadata;
  std::map<int, std::string> charts;  // level 1 to 4 → MIDI file; the kids level plays level 1's
  std::string audio;
  std::string artwork;
};

class SongPackageBuilder {
 public:
  explicit SongPackageBuilder(SongPackageSources sources) : sources_(std::move(sources)) {}

  // Writes folder/<id>.track, replacing an earlier build; false with `error` set.
  bool build(const std::string& folder, std::string* error);
  // Things worth an author's look that do not stop the build.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  bool checkIdentifier();
  bool checkThemeNames();
  bool readCharts();
  bool readAudio();
  bool checkArtwork();
  bool resolveTitleAndArtist();
  bool writePackage(const std::string& folder);
  bool writeChartArchive(const std::string& path, std::string* problem) const;
  bool fail(std::string what);

  SongPackageSources sources_;
  std::map<int, Ref<KBMidiFile>> charts_;
  double audioSeconds_ = 0;
  std::vector<std::string> warnings_;
  std::string error_;
};
