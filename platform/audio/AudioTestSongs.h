#pragma once
// Test helpers (header only, for the tests of the audio code): songs made by the ffmpeg program
// from a known signal in a fresh temporary folder, ffmpeg's own decode of them, and a time source
// the test moves by hand.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioTimeSource.h"

namespace audio_test {

inline std::filesystem::path freshFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bopbop-audio-XXXXXX").string();
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// A stereo 44.1 kHz AAC song in an MPEG-4 file: a sine of the given frequency.
inline std::filesystem::path makeSong(const std::filesystem::path& folder, double seconds, int frequency = 440,
                                      const char* name = "audio.m4a") {
  std::filesystem::path path = folder / name;
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=" +
                        std::to_string(frequency) + ":sample_rate=44100:duration=" + std::to_string(seconds) +
                        " -ac 2 -c:a aac -b:a 128k '" + path.string() + "'";
  return std::system(command.c_str()) == 0 ? path : std::filesystem::path();
}

// ffmpeg's decode of a file as interleaved 32-bit floats.
inline std::vector<float> ffmpegDecode(const std::filesystem::path& path) {
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -i '" + path.string() + "' -f f32le -";
  std::vector<float> samples;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return samples;
  float block[4096];
  size_t count;
  while ((count = fread(block, sizeof(float), 4096, pipe)) > 0) samples.insert(samples.end(), block, block + count);
  pclose(pipe);
  return samples;
}

class ManualTimeSource final : public AudioTimeSource {
 public:
  double now() const override { return now_.load(); }
  void advance(double seconds) { now_.store(now_.load() + seconds); }

 private:
  std::atomic<double> now_{1000.0};
};

}  // namespace audio_test
