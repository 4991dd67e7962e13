#pragma once
// An audio file opened for reading packets: the compressed packets of its first audio stream and
// the properties that describe them, read by four-character property name.
//
// The file is demuxed once when it is opened (FFmpeg); afterwards every read is a copy out of
// memory, so reads are cheap, exact for any packet index, and safe from any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioTypes.h"

class AudioFile {
 public:
  // kAudioStatusOK and the file, or a failure status (missing file, not audio, unknown codec).
  static AudioStatus open(const std::string& path, std::unique_ptr<AudioFile>& file);

  AudioStatus getPropertyInfo(uint32_t property, uint32_t* size, bool* writable) const;
  // Reads a property into data (*size bytes available; set to the bytes written). The packet and
  // frame translations read their input from data too.
  AudioStatus getProperty(uint32_t property, uint32_t* size, void* data) const;
  // Every property of a file opened for reading is read-only.
  AudioStatus setProperty(uint32_t property, uint32_t size, const void* data);

  // Copies whole packets from startPacket into out: at most *packets packets and *bytes bytes.
  // Reports the packets and bytes copied (0 packets at the end of the file) and, when
  // descriptions is not null, where each packet lies in out.
  AudioStatus readPacketData(int64_t startPacket, uint32_t* bytes, AudioPacketDescription* descriptions,
                             uint32_t* packets, void* out) const;

  const AudioStreamDescription& format() const { return format_; }
  int64_t packetCount() const { return int64_t(packets_.size()); }

 private:
  AudioFile() = default;
  AudioStatus frameOfPacket(AudioFramePacketTranslation& translation) const;
  AudioStatus packetOfFrame(AudioFramePacketTranslation& translation) const;

  AudioStreamDescription format_;
  std::vector<uint8_t> data_;                   // every packet, back to back
  std::vector<AudioPacketDescription> packets_;  // offsets into data_
  std::vector<int64_t> firstFrames_;             // frame of each packet, and the total at the end
  std::vector<uint8_t> cookie_;                  // the codec's configuration
  uint32_t maximumPacketSize_ = 0;
  uint32_t packetSizeUpperBound_ = 0;
  AudioPacketTableInfo packetTable_;
};
