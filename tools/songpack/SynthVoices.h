#pragma once
// The instruments of the song synthesizer, each a few lines of basic synthesis: a swept-sine
// kick, a noise-and-tone snare, noise hats and crash, a filtered saw bass, a detuned saw pad and
// a pulse-wave lead. Each call mixes one sound into a buffer at a time in seconds; pan runs from
// -1 (left) to 1 (right). The noise comes from a generator of our own, so a render is the same
// every time.

#include <cstdint>

#include "tools/songpack/StereoBuffer.h"

class SynthVoices {
 public:
  explicit SynthVoices(StereoBuffer& out) : out_(out) {}

  void kick(double time, float gain);
  void snare(double time, float gain);
  void hat(double time, float gain);
  void crash(double time, float gain);
  void bass(double time, double duration, int pitch, float gain);
  void pad(double time, double duration, int pitch, float gain);
  void lead(double time, double duration, int pitch, float gain);

 private:
  float noise();
  void mix(size_t frame, float left, float right);
  void mixPanned(size_t frame, float value, float pan);

  StereoBuffer& out_;
  uint32_t noiseState_ = 0x9E3779B9u;
};
