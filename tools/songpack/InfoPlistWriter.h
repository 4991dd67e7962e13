#pragma once
// Writes a song package's "info.plist": an XML property list with the keys the game reads from
// a package, from the author's metadata and what the builder found (levels and audio length).

#include <string>
#include <vector>

#include "tools/songpack/SongMetadata.h"

class InfoPlistWriter {
 public:
  // `metadata` carries the title and artist already resolved. False with `error` set on failure.
  static bool write(const std::string& path, const SongMetadata& metadata, const std::vector<int>& levels,
                    double audioFileDuration, std::string* error);
};
