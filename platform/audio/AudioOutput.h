#pragma once
// Which output device new queues play through: a virtual device when a virtual time source has
// been chosen or the shared clock is virtual (tests, the headless demo), else the sound card (SDL).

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
