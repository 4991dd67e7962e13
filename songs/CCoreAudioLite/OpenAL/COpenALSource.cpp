/*
 * Reads a whole PCM file into memory, hands it to one OpenAL buffer and attaches that buffer to
 * the source. createWithFile makes the source first and then loads; a later load swaps the buffer.
 * The calls act on the current context, so one must have been made current before. OpenAL keeps an
 * error until it is read, hence the pattern of clearing it, making the calls and reading it again.
 */
#include "songs/CCoreAudioLite/OpenAL/COpenALSource.h"

#include <limits>
#include <memory>

#include "platform/audio/AudioFile.h"
#include "songs/CCoreAudioLite/OpenAL/OpenALLibrary.h"

// ---- the static-buffer extension ----------------------------------------------------------------

bool alBufferDataStaticProc(ALint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency) {
  using Proc = ALvoid (*)(ALint, ALenum, const ALvoid*, ALsizei, ALsizei);
  const OpenALLibrary* al = OpenALLibrary::shared();
  if (!al) return false;
  // The lookup runs on the first call that finds the library loaded, and a null result is kept as
  // well. A call without the library returns earlier and leaves the lookup for later.
  static const Proc proc = reinterpret_cast<Proc>(al->alcGetProcAddress(nullptr, "alBufferDataStatic"));
  if (!proc) return false;
  proc(buffer, format, data, size, frequency);
  return true;
}

namespace {

// As an ALenum, -1 is no valid format, so OpenAL itself answers AL_INVALID_ENUM when
// openALFormatOf returns it.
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
  // Passing here does not make a format playable: 24-bit little-endian PCM passes, gets kFailed
  // from openALFormatOf and is refused by OpenAL.
  return format.bitsPerChannel <= 8 ||
         (format.formatID == kAudioFormatLinearPCM && !(format.formatFlags & kAudioFormatFlagIsBigEndian));
}

}  // namespace

// ---- the source -----------------------------------------------------------------------------------

Ref<COpenALSource> COpenALSource::createWithFile(const std::string& path) {
  const OpenALLibrary* al = OpenALLibrary::shared();
  if (!al) return nullptr;
  Ref<COpenALSource> source = makeRef<COpenALSource>();
  al->alGetError();
  al->alGenSources(1, &source->sourceID_);
  if (al->alGetError() != AL_NO_ERROR) {
    // A zero name keeps the destructor from deleting a source that was never generated.
    source->sourceID_ = 0;
    return nullptr;
  }
  if (source->loadFileData(path) != 0) return nullptr;
  return source;
}

COpenALSource::~COpenALSource() {
  const OpenALLibrary& al = *OpenALLibrary::shared();  // a source exists, so it loaded
  releaseBuffer();
  if (sourceID_) al.alDeleteSources(1, &sourceID_);
}

void COpenALSource::releaseBuffer() {
  const OpenALLibrary& al = *OpenALLibrary::shared();  // a source exists, so it loaded
  if (!bufferID_) return;
  // OpenAL will not delete a buffer that is attached to a source, so it is detached first. The
  // static block goes last, once nothing reads from it.
  if (sourceID_) al.alSourcei(sourceID_, AL_BUFFER, 0);
  al.alDeleteBuffers(1, &bufferID_);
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
  // ALsizei is a signed 32-bit number, so the limit is 2147483647 bytes. It also keeps the
  // narrowing to uint32_t below from losing anything.
  if (byteCount > uint64_t(std::numeric_limits<ALsizei>::max())) return kFailed;

  auto block = std::make_unique<uint8_t[]>(size_t(byteCount));
  // Goes in as the room in the block and comes back as the bytes read, which is the size given to
  // OpenAL.
  uint32_t bytes = uint32_t(byteCount);
  uint32_t packets = uint32_t(file->packetCount());
  if (AudioStatus status = file->readPacketData(0, &bytes, nullptr, &packets, block.get())) return status;

  // Until here a failure leaves the earlier buffer attached and usable. From here on it is gone,
  // and an error leaves the source without a buffer.
  releaseBuffer();
  const OpenALLibrary& al = *OpenALLibrary::shared();  // a source exists, so it loaded
  al.alGetError();
  al.alGenBuffers(1, &bufferID_);
  if (ALenum error = al.alGetError(); error != AL_NO_ERROR) {
    bufferID_ = 0;
    return error;
  }
  ALenum alFormat = openALFormatOf(format);
  ALsizei frequency = ALsizei(format.sampleRate);
  bool inPlace = alBufferDataStaticProc(ALint(bufferID_), alFormat, block.get(), ALsizei(bytes), frequency);
  if (!inPlace) al.alBufferData(bufferID_, alFormat, block.get(), ALsizei(bytes), frequency);
  // One check covers both ways of filling the buffer.
  ALenum error = al.alGetError();
  if (error == AL_NO_ERROR) {
    al.alSourcei(sourceID_, AL_BUFFER, ALint(bufferID_));
    error = al.alGetError();
  }
  if (error != AL_NO_ERROR) {
    // In the in-place case the buffer is deleted while the local block still exists; the block is
    // freed when the function returns.
    releaseBuffer();
    return error;
  }
  if (inPlace) staticBlock_ = std::move(block);  // the buffer reads it until it is deleted
  return 0;
}

ALenum COpenALSource::setPositionWithXYZ(float x, float y, float z) {
  const OpenALLibrary& al = *OpenALLibrary::shared();  // a source exists, so it loaded
  al.alGetError();
  al.alSource3f(sourceID_, AL_POSITION, x, y, z);
  return al.alGetError();
}
