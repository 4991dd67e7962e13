#pragma once
// OpenAL Soft, loaded on first use: linked directly it brings ALSA and sndio into every program
// that links the songs, most of which never make a sound source.
//   const OpenALLibrary* al = OpenALLibrary::shared();  if (!al) fail;  al->alGetError();

#include <AL/al.h>
#include <AL/alc.h>

#include "platform/runtime/SharedLibrary.h"

#define BOPBOP_OPENAL_FUNCTIONS(F)                                                                             \
  F(alcOpenDevice) F(alcCloseDevice) F(alcCreateContext) F(alcDestroyContext) F(alcMakeContextCurrent)         \
  F(alcGetCurrentContext) F(alcGetError) F(alcGetProcAddress) F(alGetError) F(alGenSources) F(alDeleteSources) \
  F(alSourcei) F(alSource3f) F(alGetSourcei) F(alGetSource3f) F(alGenBuffers) F(alDeleteBuffers) F(alIsBuffer) \
  F(alBufferData) F(alGetBufferi)

struct OpenALLibrary {
  BOPBOP_LIBRARY_FUNCTIONS(BOPBOP_OPENAL_FUNCTIONS)

  // Nil, logged once, when the library or one of its functions cannot be found. Code of objects
  // made only after it loaded (a device, a source) may take it as present.
  static const OpenALLibrary* shared();
};
