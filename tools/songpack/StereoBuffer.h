#pragma once
// Rendered audio: two channels of float samples from -1 to 1 at one sample rate.

#include <cstddef>
#include <vector>

struct StereoBuffer {
  int sampleRate = 44100;
  std::vector<float> left;
  std::vector<float> right;

  StereoBuffer() = default;
  StereoBuffer(int rate, size_t frames) : sampleRate(rate), left(frames), right(frames) {}

  size_t frames() const { return left.size(); }
  double seconds() const { return double(frames()) / sampleRate; }
};
