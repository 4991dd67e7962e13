#pragma once
// Which output device new queues play through: the sound card (SDL) unless a virtual time
// source has been chosen, as tests and the headless demo do.

#include <memory>
#include <mutex>

#include "platform/audio/VirtualAudioDevice.h"

class AudioOutput {
 public:
  static AudioOutput& shared();

  // nullptr goes back to the sound card. Queues made earlier keep their device.
  void useVirtualDevice(std::shared_ptr<AudioTimeSource> time, AudioCapture capture = nullptr);

  AudioStatus makeDevice(double sampleRate, uint32_t channels, AudioRenderSource& source,
                         std::unique_ptr<AudioDevice>& device);

 private:
  std::mutex mutex_;
  std::shared_ptr<AudioTimeSource> virtualTime_;
  AudioCapture capture_;
};
