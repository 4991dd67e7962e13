#include "songs/CCoreAudioLite/OpenAL/COpenALSource.h"

#include <AL/alc.h>

#include <limits>
#include <memory>

#include "platform/audio/AudioFile.h"

// ---- the static-buffer extension ----------------------------------------------------------------

bool alBufferDataStaticProc(ALint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency) {
  using Proc = ALvoid (*)(ALint, ALenum, const ALvoid*, ALsizei, ALsizei);
  static const Proc proc = reinterpret_cast<Proc>(alcGetProcAddress(nullptr, "alBufferDataStatic"));
  if (!proc) return false;
  proc(buffer, format, data, size, frequency);
  return true;
}

namespace {

constexpr int32_t kFailed = -1;

ALenum openALFormatOf(const AudioStreamDescription& format) {
  if (format.formatID != kAudioFormatLinearPCM) return kFailed;
  bool mono = format.channelsPerFrame == 1;
  if (!mono && format.channelsPerFrame != 2) return kFailed;
  if (format.bitsPerChannel == 8) return mono ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
  if (format.bitsPerChannel == 16) return mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  return kFailed;
}

// More than 8 bits per channel must be little-endian linear PCM.
bool passesFormatCheck(const AudioStreamDescription& format) {
  return format.bitsPerChannel <= 8 ||
         (format.formatID == kAudioFormatLinearPCM && !(format.formatFlags & kAudioFormatFlagIsBigEndian));
}

}  // namespace

// ---- the source -----------------------------------------------------------------------------------

Ref<COpenALSource> COpenALSource::createWithFile(const std::string& path) {
  Ref<COpenALSource> source = makeRef<COpenALSource>();
  alGetError();
  alGenSources(1, &source->sourceID_);
  if (alGetError() != AL_NO_ERROR) {
    source->sourceID_ = 0;
    return nullptr;
  }
  if (source->loadFileData(path) != 0) return nullptr;
  return source;
}

COpenALSource::~COpenALSource() {
  releaseBuffer();
  if (sourceID_) alDeleteSources(1, &sourceID_);
}

void COpenALSource::releaseBuffer() {
  if (!bufferID_) return;
  if (sourceID_) alSourcei(sourceID_, AL_BUFFER, 0);
  alDeleteBuffers(1, &bufferID_);
  bufferID_ = 0;
  staticBlock_.reset();
}

int32_t COpenALSource::loadFileData(const std::string& path) {
  if (path.empty()) return kFailed;
  std::unique_ptr<AudioFile> file;
  if (AudioStatus status = AudioFile::open(path, file)) return status;
  AudioStreamDescription format;
  uint32_t size = sizeof format;
  if (AudioStatus status = file->getProperty(kAudioFilePropertyDataFormat, &size, &format)) return status;
  uint64_t byteCount = 0;
  size = sizeof byteCount;
  if (AudioStatus status = file->getProperty(kAudioFilePropertyAudioDataByteCount, &size, &byteCount)) return status;
  if (!passesFormatCheck(format)) return kFailed;
  if (byteCount > uint64_t(std::numeric_limits<ALsizei>::max())) return kFailed;

  auto block = std::make_unique<uint8_t[]>(size_t(byteCount));
  uint32_t bytes = uint32_t(byteCount);
  uint32_t packets = uint32_t(file->packetCount());
  if (AudioStatus status = file->readPacketData(0, &bytes, nullptr, &packets, block.get())) return status;

  releaseBuffer();
  alGetError();
  alGenBuffers(1, &bufferID_);
  if (ALenum error = alGetError(); error != AL_NO_ERROR) {
    bufferID_ = 0;
    return error;
  }
  ALenum alFormat = openALFormatOf(format);
  ALsizei frequency = ALsizei(format.sampleRate);
  bool inPlace = alBufferDataStaticProc(ALint(bufferID_), alFormat, block.get(), ALsizei(bytes), frequency);
  if (!inPlace) alBufferData(bufferID_, alFormat, block.get(), ALsizei(bytes), frequency);
  ALenum error = alGetError();
  if (error == AL_NO_ERROR) {
    alSourcei(sourceID_, AL_BUFFER, ALint(bufferID_));
    error = alGetError();
  }
  if (error != AL_NO_ERROR) {
    releaseBuffer();
    return error;
  }
  if (inPlace) staticBlock_ = std::move(block);  // the buffer reads it until it is deleted
  return 0;
}

ALenum COpenALSource::setPositionWithXYZ(float x, float y, float z) {
  alGetError();
  alSource3f(sourceID_, AL_POSITION, x, y, z);
  return alGetError();
}
