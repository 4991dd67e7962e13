/*
 * Picks the device for a new queue in a fixed order: the time source set by useVirtualDevice, then
 * a virtual shared clock, then SDL. The choice is made anew in each makeDevice call, so a later
 * change affects only devices made after it.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/SdlAudioDevice.h"
#include "platform/foundation/Clock.h"

namespace {
// Follows the shared clock, so that on a virtual clock songs play exactly as virtual time passes.
class SharedClockTimeSource final : public AudioTimeSource {
 public:
  double now() const override { return Clock::shared()->monotonic(); }
};
}  // namespace

AudioOutput& AudioOutput::shared() {
  static AudioOutput output;
  return output;
}

void AudioOutput::useVirtualDevice(std::shared_ptr<AudioTimeSource> time, AudioCapture capture) {
  std::lock_guard<std::mutex> lock(mutex_);
  virtualTime_ = std::move(time);
  capture_ = std::move(capture);
}

AudioStatus AudioOutput::makeDevice(double sampleRate, uint32_t channels, AudioRenderSource& source,
                                    std::unique_ptr<AudioDevice>& device) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (virtualTime_) {
    device = std::make_unique<VirtualAudioDevice>(virtualTime_, sampleRate, channels, source, capture_);
    return kAudioStatusOK;
  }
  if (Clock::shared()->isVirtual()) {
    device = std::make_unique<VirtualAudioDevice>(std::make_shared<SharedClockTimeSource>(), sampleRate,
                                                  channels, source, capture_);
    return kAudioStatusOK;
  }
  // The settings are not needed past this point, so a slow opening of the sound card does not hold
  // up other callers on the mutex.
  lock.unlock();
  return SdlAudioDevice::open(sampleRate, channels, source, device);
}
