/*
 * Checks an author's files one kind at a time and, if all pass, assembles them into a package
 * folder. build() runs the checks in a fixed order: readCharts() fills charts_,
 * resolveTitleAndArtist() needs those charts, and writePackage() uses the charts, the audio length
 * and the completed metadata. A step that fails stores its message through fail() and ends the
 * chain. Warnings gather separately and do not affect the result. The files are written to a
 * ".partial" folder that is renamed at the end.
 */
#include "tools/songpack/SongPackageBuilder.h"

// Sections: checking the sources (identifier, charts, audio, artwork, names), writing the package.

#include <cairo.h>

#include <cmath>
#include <filesystem>

#include "platform/foundation/FileData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "songs/BBHTheme.h"
#include "songs/ChartArchive.h"
#include "tools/songpack/AudioFileInfo.h"
#include "tools/songpack/InfoPlistWriter.h"

namespace fs = std::filesystem;

namespace {

// A MIDI file keeps its tempo as whole microseconds per quarter note, the author's beats per
// minute rounded; the shortest decimal that rounds to the same microseconds is what was meant
// (508475 microseconds stand for 118, not 117.9999).
double authoredTempo(double tempo) {
  // For 640000 microseconds the tempo is 93.75: 94 gives 638298 and 93.8 gives 639659, but 93.75
  // gives 640000 again and is returned.
  const double microseconds = std::round(60e6 / tempo);
  for (double scale = 1; scale <= 1e6; scale *= 10) {
    const double candidate = std::round(tempo * scale) / scale;
    // The test for zero covers very slow tempos, where rounding to few decimals gives 0 and the
    // division would be by zero.
    if (candidate > 0 && std::round(60e6 / candidate) == microseconds) return candidate;
  }
  // Six decimals were not enough to find a match, so the tempo stays as it was read.
  return tempo;
}

}  // namespace

// Returning false lets a check record its message and leave in a single statement.
bool SongPackageBuilder::fail(std::string what) {
  error_ = std::move(what);
  return false;
}

bool SongPackageBuilder::build(const std::string& folder, std::string* error) {
  // Results of an earlier call are dropped, so one builder can build more than once.
  error_.clear();
  warnings_.clear();
  charts_.clear();
  bool built = checkIdentifier() && checkThemeNames() && readCharts() && readAudio() && checkArtwork() &&
               resolveTitleAndArtist() && writePackage(folder);
  if (!built && error) *error = error_;
  return built;
}

// ---- checking the sources ---------------------------------------------------------------------

bool SongPackageBuilder::checkIdentifier() {
  const std::string& id = sources_.id;
  // The id becomes part of a folder name under the output folder. Refusing a leading dot and both
  // kinds of slash keeps that name a single path component; "../testsong" fails on its first
  // character.
  if (id.empty() || id[0] == '.' || id.find_first_of("/\\") != std::string::npos)
    return fail("a song id is a plain folder name, not \"" + id + "\"");
  return true;
}

// The game ignores a theme name that would lead out of its themes folder.
bool SongPackageBuilder::checkThemeNames() {
  std::vector<std::string> names;
  if (sources_.metadata.themeName) names.push_back(*sources_.metadata.themeName);
  for (const auto& entry : sources_.metadata.levelThemes) names.push_back(entry.second);
  for (const std::string& name : names) {
    if (!BBHTheme::isSafeName(name)) return fail("a theme name is a plain folder name, not \"" + name + "\"");
  }
  return true;
}

bool SongPackageBuilder::readCharts() {
  if (sources_.charts.empty()) return fail("a song needs at least one chart");
  for (const auto& [level, path] : sources_.charts) {
    std::string name = "the chart of level " + std::to_string(level);
    if (level < 1 || level > 4) return fail(name + ": charts are for levels 1 to 4 (the kids level plays level 1's)");
    Ref<KBMidiFile> chart = KBMidiFile::createWithContentsOfFile(path);
    if (!chart) return fail(name + ": " + path + " is not a readable MIDI file");
    // A file can be valid MIDI and still hold nothing to play, so the note-on events are counted
    // over all tracks.
    size_t notes = 0;
    for (const Ref<KBMidiTrack>& track : chart->tracks())
      for (const Ref<KBMidiEvent>& event : track->events()) notes += event->type() == KBMidiEvent::kNoteOn;
    if (notes == 0) return fail(name + ": " + path + " has no notes");
    // Reading a MIDI file leaves the chart at 120 and only lists the tempo changes; the song's
    // tempo is that of its first change.
    if (!chart->tempoChanges().empty()) chart->setTempo(authoredTempo(chart->tempoChanges().front()->tempo()));
    charts_[level] = chart;
  }
  // Only a warning, because the other levels can be played without it.
  if (!charts_.count(1)) warnings_.push_back("no chart for level 1: the kids level will play another level's chart");
  return true;
}

bool SongPackageBuilder::readAudio() {
  std::string failure;
  std::optional<AudioFileInfo> audio = AudioFileInfo::read(sources_.audio, &failure);
  if (!audio) return fail("the audio: " + failure);
  // The container is searched for "mp4" instead of compared, so a name that lists several formats
  // also passes.
  if (audio->codec != "aac" || audio->container.find("mp4") == std::string::npos)
    return fail("the audio must be AAC in an MPEG-4 file; " + sources_.audio + " is " + audio->codec + " in " +
                audio->container);
  // Kept for info.plist, where it becomes the audio duration.
  audioSeconds_ = audio->seconds;
  return true;
}

bool SongPackageBuilder::checkArtwork() {
  // On failure cairo returns a surface in an error state, not null. The status can therefore be
  // asked for, and the surface destroyed, in either case.
  cairo_surface_t* image = cairo_image_surface_create_from_png(sources_.artwork.c_str());
  cairo_status_t status = cairo_surface_status(image);
  // The size is read before the surface is destroyed and only from a good one.
  int width = status == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_width(image) : 0;
  int height = status == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_height(image) : 0;
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS) return fail("the artwork: " + sources_.artwork + " is not a readable PNG");
  if (width != height) warnings_.push_back("the artwork is not square; the menus show it as a square");
  return true;
}

// Title and artist come from the metadata, else from the first chart's markers.
bool SongPackageBuilder::resolveTitleAndArtist() {
  // The map is ordered by level, so this is the chart of the lowest level. readCharts() has made
  // sure there is one.
  const KBMidiFile& chart = *charts_.begin()->second;
  SongMetadata& metadata = sources_.metadata;
  // Stored back into the metadata because InfoPlistWriter takes the title and artist from there.
  // An empty marker counts as none.
  if (!metadata.title && !chart.title().empty()) metadata.title = chart.title();
  if (!metadata.artist && !chart.copyrightInfo().empty()) metadata.artist = chart.copyrightInfo();
  if (!metadata.title || !metadata.artist)
    return fail("no title or artist: give them in the metadata or as the chart's TITLE: and ARTIST: markers");
  return true;
}

// ---- writing the package ---------------------------------------------------------------------

// The chart archive: the charts as the game reads them, level by level.
bool SongPackageBuilder::writeChartArchive(const std::string& path, std::string* problem) const {
  Ref<NSMutableDictionary> charts = NSMutableDictionary::dictionary();
  for (const auto& [level, chart] : charts_) charts->setObjectForKey(chart, NSNumber::numberWithInt(level));
  Ref<NSError> error;
  Ref<NSData> archive = chart_archive::archivedCharts(charts, &error);
  // Either step reports through the same `error`, and nothing is written if archiving failed.
  if (archive && FileData::writeDataToFile(archive, path, true, &error)) return true;
  *problem = "cannot write the chart archive: " + (error ? error->localizedDescription()->utf8() : std::string());
  return false;
}

// Builds in a sibling of the final folder, so the closing rename stays in one directory and copies
// no data.
bool SongPackageBuilder::writePackage(const std::string& folder) {
  fs::path package = fs::path(folder) / (sources_.id + ".track");
  fs::path partial = fs::path(folder) / (sources_.id + ".track.partial");
  std::error_code failure;
  // Clears what an interrupted run may have left. create_directories() also answers false for a
  // folder that already exists, so the test below depends on this.
  fs::remove_all(partial, failure);
  if (!fs::create_directories(partial, failure))
    return fail("cannot make " + partial.string() + ": " + failure.message());

  std::vector<int> levels;
  // Map order makes the list ascending: charts for 3 and 1 give {1, 3}.
  for (const auto& entry : charts_) levels.push_back(entry.first);
  // Holds the message of the two writers, while `failure` holds that of the file system calls. The
  // final message uses whichever applies.
  std::string written;
  bool complete =
      fs::copy_file(sources_.audio, partial / "audio.m4a", failure) &&
      fs::copy_file(sources_.artwork, partial / "artwork.png", failure) &&
      InfoPlistWriter::write((partial / "info.plist").string(), sources_.metadata, levels, audioSeconds_, &written) &&
      writeChartArchive((partial / chart_archive::kFileName).string(), &written);
  if (complete) {
    // A rename cannot replace a folder that has files in it, so the earlier package goes first.
    fs::remove_all(package, failure);
    fs::rename(partial, package, failure);
    complete = !failure;
  }
  if (complete) return true;
  // A separate code, so that the cleanup does not overwrite the failure reported below.
  std::error_code ignored;
  fs::remove_all(partial, ignored);
  return fail("cannot write " + package.string() + ": " + (written.empty() ? failure.message() : written));
}
