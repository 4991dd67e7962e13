#pragma once
// One positional OpenAL source playing an uncompressed audio file (8- or 16-bit linear PCM, mono
// or stereo) from one buffer. Where the library offers "alBufferDataStatic" the buffer uses the
// sample block in place and the block lives as long as the buffer; elsewhere the data is copied
// into the buffer and the block freed at once.

#include <AL/al.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/NSObject.h"

// Hands `data` to the buffer without copying, through the "alBufferDataStatic" extension (looked
// up once); false, and nothing called, when the library does not offer it.
bool alBufferDataStaticProc(ALint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency);

class COpenALSource : public NSObject {
 public:
  // initWithFile: a source of the current context, or nil when none can be made or the file
  // cannot be loaded.
  static Ref<COpenALSource> createWithFile(const std::string& path);
  ~COpenALSource() override;

  // 0, the audio file's status, an OpenAL error, or -1 (no path, a format OpenAL cannot take).
  int32_t loadFileData(const std::string& path);
  // The OpenAL error after setting the position.
  ALenum setPositionWithXYZ(float x, float y, float z);

  ALuint sourceID() const { return sourceID_; }
  ALuint bufferID() const { return bufferID_; }
  // Whether the buffer uses the sample block in place.
  bool usesStaticBuffer() const { return staticBlock_ != nullptr; }

 private:
  void releaseBuffer();

  ALuint sourceID_ = 0;
  ALuint bufferID_ = 0;
  std::unique_ptr<uint8_t[]> staticBlock_;  // freed only after bufferID_ is deleted
};
