#pragma once
// For tests of the bundle's own theme and song: the main bundle is the source tree's resources/,
// and the bundled song is copied into the home's tracks without its audio, so that the test moves
// the clock itself.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "songs/BBHThemeCenter.h"

// The resources folder, now the main bundle; the theme centres start afresh from it.
inline std::string useSourceResourcesAsBundle() {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  const std::string resources = std::string(source ? source : ".") + "/resources";
  NSBundle::setMainBundlePath(resources);
  BBHThemeCenter::resetSharedCenters();
  return resources;
}

// The song's folder under `tracks`.
inline std::filesystem::path copyBundledSongWithoutAudio(const std::string& resources, const std::string& tracks) {
  const std::filesystem::path song = std::filesystem::path(tracks) / "paperlanterns.track";
  std::filesystem::create_directories(song);
  for (const char* file : {"info.plist", "taptrack.bbh2_track"}) {
    std::filesystem::copy_file(resources + "/Tracks/paperlanterns.track/" + file, song / file);
  }
  return song;
}
