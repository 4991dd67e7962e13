#pragma once
// Paints a song's square album artwork from its score: a night sky crossed by three lane beams,
// with one glowing paper lantern for each play of the arrangement, larger for longer sections
// and placed by a generator seeded with the title. Abstract, and the same on every run.

#include <string>

#include "tools/songpack/SongScore.h"

class ArtworkPainter {
 public:
  static constexpr int kDefaultSize = 256;

  // Writes a PNG of size x size pixels; false with `error` set when it cannot.
  static bool paint(const SongScore& score, int size, const std::string& path, std::string* error);
};
