/*
 * Opens an audio file, takes its format and counts, and sizes an I/O buffer from them, after which
 * packets are read in order or from a given index. prepareWithFile must succeed first: without an
 * open file the methods that use it return kAudioStatusParameter, or -1 for a frame. read keeps
 * its place in packetIndex_ and reuses one buffer, so the data it hands out lasts only until the
 * next read.
 */
#include "songs/CCoreAudioLite/Utilities/CAudioFile.h"

namespace {

constexpr double kBufferDurationSeconds = 1.0;
constexpr uint32_t kMaximumBufferSize = 0x10000;
constexpr uint32_t kMinimumBufferSize = 0x4000;
constexpr uint32_t kNoCookieSize = 4;

// The size passed is that of T, so T must be the type the property is stored in.
template <class T>
AudioStatus readProperty(const AudioFile& file, uint32_t property, T& value) {
  uint32_t size = sizeof value;
  return file.getProperty(property, &size, &value);
}

}  // namespace

// Worked example: 48000 Hz, 1024 frames and at most 1000 bytes per packet give 48000 / 1024 * 1000
// = 46875 bytes, which lies between the limits, and 46 whole packets.
CAudioFileBufferSizing audioFileBufferSizing(const AudioStreamDescription& format, uint32_t maxPacketSize) {
  uint32_t size = 0;
  if (format.framesPerPacket != 0) {
    size = static_cast<uint32_t>(format.sampleRate / format.framesPerPacket * kBufferDurationSeconds * maxPacketSize);
  } else {
    // Without a fixed frame count a second cannot be turned into packets. The buffer is then 65536
    // bytes, or one packet if that is larger.
    size = maxPacketSize > kMaximumBufferSize - 1 ? maxPacketSize : kMaximumBufferSize;
  }
  // The second condition spares a buffer that was sized to a single large packet: 70000 bytes for
  // a 70000-byte packet stay as they are.
  if (size > kMaximumBufferSize && size > maxPacketSize) size = kMaximumBufferSize;
  else if (size < kMinimumBufferSize) size = kMinimumBufferSize;
  return {size, maxPacketSize ? size / maxPacketSize : 0};
}

Ref<CAudioFile> CAudioFile::createWithFile(const std::string& path) {
  Ref<CAudioFile> file = makeRef<CAudioFile>();
  return file->prepareWithFile(path) == kAudioStatusOK ? file : nullptr;
}

AudioStatus CAudioFile::prepareWithFile(const std::string& path) {
  AudioStatus status = AudioFile::open(path, file_);
  // Each step runs only while the ones before it succeeded, so file_ is not dereferenced after a
  // failed open and the first error is the one returned.
  if (status == kAudioStatusOK) status = readProperty(*file_, kAudioFilePropertyDataFormat, format_);
  if (status == kAudioStatusOK) status = readProperty(*file_, kAudioFilePropertyAudioDataByteCount, audioDataByteCount_);
  if (status == kAudioStatusOK) status = readProperty(*file_, kAudioFilePropertyAudioDataPacketCount, packetCount_);
  if (status == kAudioStatusOK) status = maxPacketSizeEstimate(&maxPacketSize_, true);
  // With a packet size of 0 the sizing would give 0 packets to read, and read could never move
  // forward.
  if (status == kAudioStatusOK && maxPacketSize_ == 0) status = kAudioStatusInvalidFile;
  if (status != kAudioStatusOK) {
    // Dropping the file marks the reader as unprepared, which is what the other methods test.
    file_.reset();
    return status;
  }
  CAudioFileBufferSizing sizing = audioFileBufferSizing(format_, maxPacketSize_);
  ioBufferSize_ = sizing.bufferSize;
  packetsToRead_ = sizing.packetsToRead;
  ioBuffer_.assign(ioBufferSize_, 0);
  // Packets that vary in bytes or frames need a description each, with room for one full read. An
  // empty vector makes packetDescriptions() null, and the read then asks for none.
  if (format_.bytesPerPacket == 0 || format_.framesPerPacket == 0) packetDescriptions_.assign(packetsToRead_, {});
  packetIndex_ = 0;
  return kAudioStatusOK;
}

AudioStatus CAudioFile::readWithBufferFromIndexPacketsBytesIndex(void* destination, uint32_t* packets,
                                                                 uint32_t* bytes, int64_t index) {
  if (!file_) return kAudioStatusParameter;
  // The descriptions have room for packetsToRead_ entries. A request for 100 packets with room for
  // 42 is cut to 42, so the read cannot write past the vector.
  if (packets && packetDescriptions() && *packets > packetDescriptions_.size())
    *packets = uint32_t(packetDescriptions_.size());
  return file_->readPacketData(index, bytes, packetDescriptions(), packets, destination);
}

AudioStatus CAudioFile::read(CAudioFileBuffer* buffer) {
  if (!buffer) return kAudioStatusParameter;
  // Both are limits on the way in and the amounts read on the way out.
  uint32_t packets = packetsToRead_;
  uint32_t bytes = ioBufferSize_;
  AudioStatus status = readWithBufferFromIndexPacketsBytesIndex(ioBuffer_.data(), &packets, &bytes, packetIndex_);
  if (status != kAudioStatusOK) return status;
  // Moves by the packets actually read, and only after success, so a failed read can be repeated
  // from the same place.
  packetIndex_ += packets;
  buffer->numberChannels = format_.channelsPerFrame;
  buffer->dataByteSize = bytes;
  buffer->data = ioBuffer_.data();
  return kAudioStatusOK;
}

int64_t CAudioFile::packetToFrame(int64_t packet) const {
  if (!file_) return -1;
  AudioFramePacketTranslation translation;
  translation.packet = packet;
  uint32_t size = sizeof translation;
  AudioStatus status = file_->getProperty(kAudioFilePropertyPacketToFrame, &size, &translation);
  // Only a packet past the end is tried again, as the last one. With 10 packets of 1024 frames,
  // packet 15 becomes packet 9 and gives frame 9216. Other errors give -1.
  if (status == kAudioStatusEndOfFile) {
    translation.packet = packetCount_ - 1;
    status = file_->getProperty(kAudioFilePropertyPacketToFrame, &size, &translation);
  }
  return status == kAudioStatusOK ? translation.frame : -1;
}

AudioStatus CAudioFile::duration(double* seconds) const {
  if (!file_ || !seconds) return kAudioStatusParameter;
  return readProperty(*file_, kAudioFilePropertyEstimatedDuration, *seconds);
}

AudioStatus CAudioFile::getCookieDataSize(std::vector<uint8_t>* data, uint32_t* size) const {
  if (!file_ || !size) return kAudioStatusParameter;
  uint32_t cookieSize = 0;
  // A failed query counts as having no cookie, so the caller gets kAudioStatusOK in both cases.
  if (file_->getPropertyInfo(kAudioFilePropertyMagicCookieData, &cookieSize, nullptr) != kAudioStatusOK ||
      cookieSize == 0) {
    *size = kNoCookieSize;
    if (data) data->clear();
    return kAudioStatusOK;
  }
  std::vector<uint8_t> bytes(cookieSize);
  AudioStatus status = file_->getProperty(kAudioFilePropertyMagicCookieData, &cookieSize, bytes.data());
  // On failure neither the caller's size nor its data has been touched.
  if (status != kAudioStatusOK) return status;
  *size = cookieSize;
  if (data) *data = std::move(bytes);
  return kAudioStatusOK;
}

AudioStatus CAudioFile::maxPacketSizeEstimate(uint32_t* size, bool estimate) const {
  if (!file_ || !size) return kAudioStatusParameter;
  // prepareWithFile asks for the upper bound. In Core Audio that spares a scan of the whole file,
  // which finding the true maximum may need.
  return readProperty(*file_, estimate ? kAudioFilePropertyPacketSizeUpperBound : kAudioFilePropertyMaximumPacketSize,
                      *size);
}

AudioStatus CAudioFile::getPropertyDataSize(uint32_t property, void* data, uint32_t* size) const {
  return file_ ? file_->getProperty(property, size, data) : kAudioStatusParameter;
}

AudioStatus CAudioFile::setPropertyDataSize(uint32_t property, const void* data, uint32_t size) {
  return file_ ? file_->setProperty(property, size, data) : kAudioStatusParameter;
}
