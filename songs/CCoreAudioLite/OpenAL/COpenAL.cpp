#include "songs/CCoreAudioLite/OpenAL/COpenAL.h"

#include "platform/foundation/NSLog.h"
#include "songs/CCoreAudioLite/OpenAL/COpenALSource.h"

Ref<COpenAL> COpenAL::create() {
  Ref<COpenAL> openAL = makeRef<COpenAL>();
  openAL->device_ = alcOpenDevice(nullptr);
  if (!openAL->device_) {
    NSLog("OpenAL: no default device");
    return nullptr;
  }
  openAL->context_ = alcCreateContext(openAL->device_, nullptr);
  if (ALCenum error = alcGetError(openAL->device_); error != ALC_NO_ERROR || !openAL->context_) {
    NSLog("OpenAL: no context on the device (error 0x%x)", unsigned(error));
    return nullptr;
  }
  if (!alcMakeContextCurrent(openAL->context_) || alcGetError(openAL->device_) != ALC_NO_ERROR) {
    NSLog("OpenAL: the context could not be made current");
    return nullptr;
  }
  return openAL;
}

COpenAL::~COpenAL() {
  if (context_) {
    // Another context made current meanwhile stays current.
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
  }
  if (device_) alcCloseDevice(device_);
}

int32_t COpenAL::loadAudioFile(const std::string& path) { return COpenALSource::createWithFile(path) ? 0 : -1; }
