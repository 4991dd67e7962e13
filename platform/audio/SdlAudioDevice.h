#pragma once
// The sound card through SDL2 (PulseAudio or ALSA; SDL's dummy or disk driver where there is
// none). SDL converts our interleaved floats to whatever the device takes.

#include <cstdint>
#include <memory>

#include "platform/audio/AudioDevice.h"

class SdlAudioDevice final : public AudioDevice {
 public:
  static AudioStatus open(double sampleRate, uint32_t channels, AudioRenderSource& source,
                          std::unique_ptr<AudioDevice>& device);
  ~SdlAudioDevice() override;

  AudioStatus start() override;
  void pause(bool catchUp) override;

 private:
  SdlAudioDevice(AudioRenderSource& source, uint32_t channels) : source_(source), channels_(channels) {}
  static void fill(void* self, uint8_t* stream, int length);

  AudioRenderSource& source_;
  uint32_t channels_;
  uint32_t deviceID_ = 0;
};
