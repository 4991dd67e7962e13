#pragma once
// What a song file is: its container, its codec and its length in seconds, the length found by
// decoding all of it (container headers may round or leave out the encoder's padding).

#include <optional>
#include <string>

struct AudioFileInfo {
  std::string container;  // FFmpeg's demuxer names, such as "mov,mp4,m4a,3gp,3g2,mj2"
  std::string codec;      // such as "aac"
  double seconds = 0;

  // Nothing, with `error` set, when the file cannot be opened or has no decodable audio.
  static std::optional<AudioFileInfo> read(const std::string& path, std::string* error);
};
