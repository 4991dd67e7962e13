#pragma once
// Encodes stereo audio as AAC (FFmpeg's native encoder) in an MPEG-4 audio file, the form of a
// song package's "audio.m4a". Encoder and container run in their bit-exact modes, so the same
// samples give the same file.

#include <string>

#include "tools/songpack/StereoBuffer.h"

class M4aWriter {
 public:
  static constexpr int kDefaultBitRate = 96000;

  // False with `error` set when the file cannot be written.
  static bool write(const std::string& path, const StereoBuffer& audio, int bitRate, std::string* error);
};
