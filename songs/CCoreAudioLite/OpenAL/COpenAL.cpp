/*
 * Builds the OpenAL objects in the order library, device, context, current context. A step that
 * fails returns nil, and releasing the half-built object runs the destructor, which undoes just
 * the parts already made. Sources made afterwards act on whichever context is current.
 */
#include "songs/CCoreAudioLite/OpenAL/COpenAL.h"

#include "platform/foundation/NSLog.h"
#include "songs/CCoreAudioLite/OpenAL/COpenALSource.h"
#include "songs/CCoreAudioLite/OpenAL/OpenALLibrary.h"

Ref<COpenAL> COpenAL::create() {
  const OpenALLibrary* al = OpenALLibrary::shared();
  if (!al) return nullptr;
  Ref<COpenAL> openAL = makeRef<COpenAL>();
  openAL->device_ = al->alcOpenDevice(nullptr);
  if (!openAL->device_) {
    NSLog("OpenAL: no default device");
    return nullptr;
  }
  openAL->context_ = al->alcCreateContext(openAL->device_, nullptr);
  if (ALCenum error = al->alcGetError(openAL->device_); error != ALC_NO_ERROR || !openAL->context_) {
    NSLog("OpenAL: no context on the device (error 0x%x)", unsigned(error));
    return nullptr;
  }
  if (!al->alcMakeContextCurrent(openAL->context_) || al->alcGetError(openAL->device_) != ALC_NO_ERROR) {
    NSLog("OpenAL: the context could not be made current");
    return nullptr;
  }
  return openAL;
}

COpenAL::~COpenAL() {
  const OpenALLibrary& al = *OpenALLibrary::shared();
  if (context_) {
    // Another context made current meanwhile stays current.
    if (al.alcGetCurrentContext() == context_) al.alcMakeContextCurrent(nullptr);
    al.alcDestroyContext(context_);
  }
  if (device_) al.alcCloseDevice(device_);
}

// The source is a temporary, deleted again before the call returns, so this only tells whether the
// file can be loaded.
int32_t COpenAL::loadAudioFile(const std::string& path) { return COpenALSource::createWithFile(path) ? 0 : -1; }
