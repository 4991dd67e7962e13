/*
 * Opens an SDL playback device whose callback pulls interleaved floats from a render source on
 * SDL's own audio thread. SDL opens devices paused, so nothing is pulled until start(). The
 * destructor closes the device before giving back the audio subsystem, and the source must outlive
 * the object.
 */
#include "platform/audio/SdlAudioDevice.h"

#include "platform/sdl/SDLLibrary.h"

AudioStatus SdlAudioDevice::open(double sampleRate, uint32_t channels, AudioRenderSource& source,
                                 std::unique_ptr<AudioDevice>& device) {
  device.reset();
  const SDLLibrary* sdl = SDLLibrary::shared();
  if (!sdl || sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kAudioStatusNoDevice;
  std::unique_ptr<SdlAudioDevice> made(new SdlAudioDevice(source, channels));
  SDL_AudioSpec wanted{};
  wanted.freq = int(sampleRate);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = uint8_t(channels);
  wanted.samples = 1024;
  wanted.callback = &SdlAudioDevice::fill;
  wanted.userdata = made.get();
  SDL_AudioSpec obtained{};
  // With no changes allowed, SDL keeps the wanted format for the callback, which lets fill() count
  // frames by channels_.
  made->deviceID_ = sdl->SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (made->deviceID_ == 0) {
    sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return kAudioStatusNoDevice;
  }
  device = std::move(made);
  return kAudioStatusOK;
}

SdlAudioDevice::~SdlAudioDevice() {
  const SDLLibrary& sdl = SDLLibrary::loaded();
  sdl.SDL_CloseAudioDevice(deviceID_);
  sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioStatus SdlAudioDevice::start() {
  SDLLibrary::loaded().SDL_PauseAudioDevice(deviceID_, 0);
  return kAudioStatusOK;
}

void SdlAudioDevice::pause(bool) { SDLLibrary::loaded().SDL_PauseAudioDevice(deviceID_, 1); }

void SdlAudioDevice::fill(void* self, uint8_t* stream, int length) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  // The length is in bytes: 8192 bytes of stereo are 8192 / (4 * 2) = 1024 frames.
  uint32_t frames = uint32_t(length) / uint32_t(sizeof(float) * device->channels_);
  device->source_.render(reinterpret_cast<float*>(stream), frames, false);
}
