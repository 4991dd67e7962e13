#pragma once
// Packet reader over an audio file: the file's stream description and counts, the size of one
// second's buffer of packets, and reads of packets with their descriptions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioFile.h"
#include "platform/runtime/NSObject.h"

// One interleaved group of channels, as read: points into the reader's I/O buffer.
struct CAudioFileBuffer {
  uint32_t numberChannels = 0;
  uint32_t dataByteSize = 0;
  void* data = nullptr;
};

class CAudioFile : public NSObject {
 public:
  // initWithFile: nil when the file cannot be prepared.
  static Ref<CAudioFile> createWithFile(const std::string& path);

  AudioStatus prepareWithFile(const std::string& path);

  const AudioStreamDescription& format() const { return format_; }
  AudioFile* audioFileID() const { return file_.get(); }
  uint32_t maxPacketSize() const { return maxPacketSize_; }
  int64_t packetCount() const { return packetCount_; }
  uint64_t audioDataByteCount() const { return audioDataByteCount_; }
  uint32_t bufferSize() const { return ioBufferSize_; }
  uint32_t packetsToRead() const { return packetsToRead_; }
  AudioPacketDescription* packetDescriptions() { return packetDescriptions_.empty() ? nullptr : packetDescriptions_.data(); }

  // Reads up to *packets packets from index into destination, which has room for *bytes bytes;
  // reports the packets and bytes read and fills packetDescriptions().
  AudioStatus readWithBufferFromIndexPacketsBytesIndex(void* destination, uint32_t* packets, uint32_t* bytes,
                                                       int64_t index);
  // Reads the next packets into the I/O buffer and moves on past them.
  AudioStatus read(CAudioFileBuffer* buffer);

  // -1 when the file cannot translate; past the end, the last packet's frame.
  int64_t packetToFrame(int64_t packet) const;
  AudioStatus duration(double* seconds) const;
  // The codec configuration: its bytes and size (4 and no bytes when the file has none).
  AudioStatus getCookieDataSize(std::vector<uint8_t>* data, uint32_t* size) const;
  // The packet size upper bound when estimating, else the largest packet of the file.
  AudioStatus maxPacketSizeEstimate(uint32_t* size, bool estimate) const;

  AudioStatus getPropertyDataSize(uint32_t property, void* data, uint32_t* size) const;
  AudioStatus setPropertyDataSize(uint32_t property, const void* data, uint32_t size);

 private:
  std::unique_ptr<AudioFile> file_;
  AudioStreamDescription format_;
  uint64_t audioDataByteCount_ = 0;
  int64_t packetCount_ = 0;
  uint32_t maxPacketSize_ = 0;
  uint32_t packetsToRead_ = 0;
  uint32_t ioBufferSize_ = 0;
  std::vector<uint8_t> ioBuffer_;
  std::vector<AudioPacketDescription> packetDescriptions_;
  int64_t packetIndex_ = 0;
};

// The buffer size for about one second of packets, and the packets that fit in it.
struct CAudioFileBufferSizing {
  uint32_t bufferSize;
  uint32_t packetsToRead;
};
CAudioFileBufferSizing audioFileBufferSizing(const AudioStreamDescription& format, uint32_t maxPacketSize);
