#pragma once
// An output device without sound card: while running it consumes frames at its sample rate as
// its time source advances, rendering them when asked to catch up. Tests and the headless demo
// play whole songs with it in virtual time, always the same way.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioTimeSource.h"

// Receives every rendered sample (interleaved), for tests that listen to the output.
using AudioCapture = std::function<void(const float* samples, size_t count)>;

class VirtualAudioDevice final : public AudioDevice {
 public:
  VirtualAudioDevice(std::shared_ptr<AudioTimeSource> time, double sampleRate, uint32_t channels,
                     AudioRenderSource& source, AudioCapture capture);

  AudioStatus start() override;
  void pause(bool catchUp) override;
  void catchUp() override;

 private:
  std::shared_ptr<AudioTimeSource> time_;
  double sampleRate_;
  uint32_t channels_;
  AudioRenderSource& source_;
  AudioCapture capture_;

  std::mutex renderMutex_;  // one catch-up at a time; held while rendering
  std::mutex stateMutex_;   // the segment below; never held while rendering
  bool running_ = false;
  double segmentStart_ = 0;
  int64_t segmentFrames_ = 0;  // rendered since segmentStart_
  std::vector<float> scratch_;
};
