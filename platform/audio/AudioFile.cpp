/*
 * Demuxes the best audio stream of a file into memory and answers every later question from there.
 * Opening stores the packet bytes back to back, with parallel lists of where each packet lies and
 * at which frame it starts, then derives the packet table and size limits. The frame list has one
 * entry more than there are packets, the total, and the translations between packets and frames
 * rely on it. Queries and reads only look at this state, which does not change after opening.
 */
#include "platform/audio/AudioFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/audio/AudioFormatCodecs.h"
#include "platform/audio/FFmpegLibrary.h"
#include "platform/audio/FFmpegObjects.h"

namespace {

// The largest AAC frame: 6144 bits for each channel.
constexpr uint32_t kAACMaximumBytesPerChannel = 768;


// size holds the room on entry and the bytes written on return. Too little room leaves both data
// and size untouched.
AudioStatus copyProperty(const void* value, uint32_t valueSize, uint32_t* size, void* data) {
  if (!size || !data || *size < valueSize) return kAudioStatusBadPropertySize;
  std::memcpy(data, value, valueSize);
  *size = valueSize;
  return kAudioStatusOK;
}

// The side data begins with the number of samples to skip as a little-endian 32-bit value, so
// bytes 00 04 00 00 give 1024. Without it the stream counts as having no priming.
uint32_t primingFramesOf(const FFmpegLibrary* ff, const AVPacket& packet) {
  size_t size = 0;
  const uint8_t* skip = ff->av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
  if (!skip || size < 4) return 0;
  return uint32_t(skip[0]) | uint32_t(skip[1]) << 8 | uint32_t(skip[2]) << 16 | uint32_t(skip[3]) << 24;
}

}  // namespace

// The result is assembled in a separate object and handed over at the very end, so a failure at
// any point leaves file null.
AudioStatus AudioFile::open(const std::string& path, std::unique_ptr<AudioFile>& file) {
  file.reset();
  const FFmpegLibrary* ff = FFmpegLibrary::shared();
  if (!ff) return kAudioStatusUnsupportedFormat;
  AVFormatContext* opened = nullptr;
  int result = ff->avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
  if (result < 0) return result == AVERROR(ENOENT) ? kAudioStatusFileNotFound : kAudioStatusInvalidFile;
  FfmpegInput context(opened);
  // Reads ahead in the file to fill in parameters that the header alone may not give.
  if (ff->avformat_find_stream_info(context.get(), nullptr) < 0) return kAudioStatusInvalidFile;
  int streamIndex = ff->av_find_best_stream(context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (streamIndex < 0) return kAudioStatusInvalidFile;
  const AVStream* stream = context->streams[streamIndex];
  const AVCodecParameters* codec = stream->codecpar;
  std::unique_ptr<AudioFile> made(new AudioFile);
  AudioStreamDescription& format = made->format_;
  // For linear PCM this also fills in the flags and the bits per channel, from which bytesPerFrame
  // is computed below.
  bool linear = linearPCMOfCodec(codec->codec_id, format);
  uint32_t formatID = linear ? kAudioFormatLinearPCM : audioFormatOfCodec(codec->codec_id);
  // The sample rate becomes a divisor further down, so zero must be turned away here.
  if (!formatID || codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0) return kAudioStatusUnsupportedFormat;

  format.sampleRate = double(codec->sample_rate);
  format.formatID = formatID;
  // FFmpeg reports 0 when the codec has no fixed frame size, which is also how a varying packet
  // length is expressed here.
  format.framesPerPacket = codec->frame_size > 0 ? uint32_t(codec->frame_size) : 0;
  format.channelsPerFrame = uint32_t(codec->ch_layout.nb_channels);
  if (linear) {
    // Interleaved frames; the demuxer's packets are blocks of frames, so packets still vary.
    format.bytesPerFrame = format.bitsPerChannel / 8 * format.channelsPerFrame;
  } else if (codec->bits_per_raw_sample > 0) {
    format.bitsPerChannel = uint32_t(codec->bits_per_raw_sample);  // the source depth of a lossless codec
  }
  if (codec->extradata_size > 0) made->cookie_.assign(codec->extradata, codec->extradata + codec->extradata_size);

  FfmpegPacket packet(ff->av_packet_alloc());
  if (!packet) return kAudioStatusInvalidFile;
  const AVRational frameBase{1, codec->sample_rate};
  int64_t frames = 0;
  // Packets of other streams, such as cover art, are read and dropped.
  while ((result = ff->av_read_frame(context.get(), packet.get())) >= 0) {
    if (packet->stream_index == streamIndex && packet->size > 0) {
      // Priming is taken from the stream's first packet only, so this test must come before the
      // packet is added.
      if (made->packets_.empty()) made->packetTable_.primingFrames = int32_t(primingFramesOf(ff, *packet));
      // Converts the duration from the stream's time base to sample frames: 26 units of 1/1000 s
      // at 44100 Hz become 1147. A packet without a duration counts as the codec's fixed frame
      // size.
      int64_t packetFrames = packet->duration > 0 ? ff->av_rescale_q(packet->duration, stream->time_base, frameBase)
                                                  : int64_t(format.framesPerPacket);
      AudioPacketDescription description;
      description.startOffset = int64_t(made->data_.size());
      description.dataByteSize = uint32_t(packet->size);
      description.variableFramesInPacket = uint32_t(packetFrames);
      made->data_.insert(made->data_.end(), packet->data, packet->data + packet->size);
      made->packets_.push_back(description);
      made->firstFrames_.push_back(frames);
      frames += packetFrames;
      made->maximumPacketSize_ = std::max(made->maximumPacketSize_, description.dataByteSize);
    }
    // Needed for skipped packets too, since each read hands over a new reference.
    ff->av_packet_unref(packet.get());
  }
  // Any ending other than end of file rejects the whole file, so a read error never passes for a
  // shorter song.
  if (result != AVERROR_EOF || made->packets_.empty()) return kAudioStatusInvalidFile;
  // The closing total lets the index one past the last packet be translated as well.
  made->firstFrames_.push_back(frames);
  // The last packet may be shorter (the encoder's remainder); any other difference makes
  // packet durations vary.
  bool framesConstant = format.framesPerPacket > 0 &&
                        std::all_of(made->packets_.begin(), made->packets_.end() - 1, [&](const AudioPacketDescription& p) {
                          return p.variableFramesInPacket == format.framesPerPacket;
                        });
  if (!framesConstant) format.framesPerPacket = 0;

  // Fixed-size packet translations assume every packet has the same frames; a short last packet
  // is counted as a whole one, as the encoder's remainder.
  if (format.framesPerPacket > 0) {
    // With 109 packets of 1024 frames the total is 111616, even if the last packet declared fewer.
    int64_t whole = int64_t(made->packets_.size()) * int64_t(format.framesPerPacket);
    for (size_t i = 0; i < made->firstFrames_.size(); ++i) made->firstFrames_[i] = int64_t(i) * int64_t(format.framesPerPacket);
    frames = whole;
  }
  // What remains after priming, capped by the duration the stream declares. For 111616 frames,
  // 1024 of priming and a declared 110250, the valid count is 110250 and the remainder 342.
  int64_t valid = frames - made->packetTable_.primingFrames;
  if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
    valid = std::min(valid, ff->av_rescale_q(stream->duration, stream->time_base, frameBase));
  made->packetTable_.numberValidFrames = valid;
  made->packetTable_.remainderFrames = int32_t(frames - made->packetTable_.primingFrames - valid);
  // AAC reports the format's limit, 1536 bytes for stereo, and not the largest packet found. Other
  // formats report the measured maximum.
  made->packetSizeUpperBound_ = formatID == kAudioFormatAAC ? kAACMaximumBytesPerChannel * format.channelsPerFrame
                                                            : made->maximumPacketSize_;
  file = std::move(made);
  return kAudioStatusOK;
}

// Either output pointer may be null; setProperty passes null for both just to learn whether a
// property exists.
AudioStatus AudioFile::getPropertyInfo(uint32_t property, uint32_t* size, bool* writable) const {
  uint32_t bytes = 0;
  switch (property) {
    case kAudioFilePropertyDataFormat: bytes = sizeof(AudioStreamDescription); break;
    case kAudioFilePropertyAudioDataByteCount: bytes = sizeof(uint64_t); break;
    case kAudioFilePropertyAudioDataPacketCount: bytes = sizeof(int64_t); break;
    case kAudioFilePropertyPacketSizeUpperBound:
    case kAudioFilePropertyMaximumPacketSize: bytes = sizeof(uint32_t); break;
    case kAudioFilePropertyEstimatedDuration: bytes = sizeof(double); break;
    case kAudioFilePropertyPacketToFrame:
    case kAudioFilePropertyFrameToPacket: bytes = sizeof(AudioFramePacketTranslation); break;
    case kAudioFilePropertyPacketTableInfo: bytes = sizeof(AudioPacketTableInfo); break;
    // A stream without a configuration is treated as not having this property, here and in
    // getProperty.
    case kAudioFilePropertyMagicCookieData:
      if (cookie_.empty()) return kAudioStatusUnknownProperty;
      bytes = uint32_t(cookie_.size());
      break;
    default: return kAudioStatusUnknownProperty;
  }
  if (size) *size = bytes;
  if (writable) *writable = false;
  return kAudioStatusOK;
}

AudioStatus AudioFile::getProperty(uint32_t property, uint32_t* size, void* data) const {
  switch (property) {
    case kAudioFilePropertyDataFormat: return copyProperty(&format_, sizeof format_, size, data);
    case kAudioFilePropertyAudioDataByteCount: {
      uint64_t bytes = data_.size();
      return copyProperty(&bytes, sizeof bytes, size, data);
    }
    case kAudioFilePropertyAudioDataPacketCount: {
      int64_t count = packetCount();
      return copyProperty(&count, sizeof count, size, data);
    }
    case kAudioFilePropertyPacketSizeUpperBound:
      return copyProperty(&packetSizeUpperBound_, sizeof packetSizeUpperBound_, size, data);
    case kAudioFilePropertyMaximumPacketSize: return copyProperty(&maximumPacketSize_, sizeof maximumPacketSize_, size, data);
    case kAudioFilePropertyEstimatedDuration: {
      // Priming and remainder are left out: 110250 valid frames at 44100 Hz last 2.5 seconds.
      double seconds = double(packetTable_.numberValidFrames) / format_.sampleRate;
      return copyProperty(&seconds, sizeof seconds, size, data);
    }
    case kAudioFilePropertyPacketTableInfo: return copyProperty(&packetTable_, sizeof packetTable_, size, data);
    case kAudioFilePropertyMagicCookieData:
      if (cookie_.empty()) return kAudioStatusUnknownProperty;
      return copyProperty(cookie_.data(), uint32_t(cookie_.size()), size, data);
    case kAudioFilePropertyPacketToFrame:
    case kAudioFilePropertyFrameToPacket: {
      // Checked before the copy because data is input as well as output for the translations.
      if (!size || !data || *size < sizeof(AudioFramePacketTranslation)) return kAudioStatusBadPropertySize;
      AudioFramePacketTranslation translation;
      std::memcpy(&translation, data, sizeof translation);
      AudioStatus status = property == kAudioFilePropertyPacketToFrame ? frameOfPacket(translation) : packetOfFrame(translation);
      if (status != kAudioStatusOK) return status;
      return copyProperty(&translation, sizeof translation, size, data);
    }
    default: return kAudioStatusUnknownProperty;
  }
}

// A property this file does not have, such as an absent cookie, is reported as unknown and not as
// read-only.
AudioStatus AudioFile::setProperty(uint32_t property, uint32_t, const void*) {
  return getPropertyInfo(property, nullptr, nullptr) == kAudioStatusOK ? kAudioStatusNotWritable : kAudioStatusUnknownProperty;
}

// A packet equal to the packet count is accepted and gives the total number of frames; anything
// beyond is the end of the file.
AudioStatus AudioFile::frameOfPacket(AudioFramePacketTranslation& translation) const {
  if (translation.packet < 0) return kAudioStatusParameter;
  if (translation.packet > packetCount()) return kAudioStatusEndOfFile;
  translation.frame = firstFrames_[size_t(translation.packet)] + translation.frameOffsetInPacket;
  return kAudioStatusOK;
}

AudioStatus AudioFile::packetOfFrame(AudioFramePacketTranslation& translation) const {
  if (translation.frame < 0) return kAudioStatusParameter;
  if (translation.frame > firstFrames_.back()) return kAudioStatusEndOfFile;
  // Finds the first packet starting after the frame and steps back one. With 1024 frames per
  // packet, frame 1500 lies before the start at 2048, so it is packet 1, offset 476. The total is
  // kept out of the search so that the result is a real packet.
  auto after = std::upper_bound(firstFrames_.begin(), firstFrames_.end() - 1, translation.frame);
  size_t packet = size_t(after - firstFrames_.begin()) - 1;
  translation.packet = int64_t(packet);
  translation.frameOffsetInPacket = uint32_t(translation.frame - firstFrames_[packet]);
  return kAudioStatusOK;
}

AudioStatus AudioFile::readPacketData(int64_t startPacket, uint32_t* bytes, AudioPacketDescription* descriptions,
                                      uint32_t* packets, void* out) const {
  // out may be null only when no packets are asked for.
  if (!bytes || !packets || startPacket < 0 || (!out && *packets > 0)) return kAudioStatusParameter;
  uint32_t capacity = *bytes;
  uint32_t wanted = *packets;
  *bytes = 0;
  *packets = 0;
  // Both counts are already zero here, which is how a reader learns that the packets have run out.
  if (startPacket >= packetCount()) return kAudioStatusOK;
  size_t first = size_t(startPacket);
  size_t last = std::min(packets_.size(), first + wanted);
  size_t end = first;
  // 64 bits wide, so adding the next packet's size cannot wrap and slip under the capacity.
  uint64_t used = 0;
  while (end < last && used + packets_[end].dataByteSize <= capacity) used += packets_[end++].dataByteSize;
  if (end == first && wanted > 0) return kAudioStatusParameter;  // the next packet is larger than out
  // Packets lie back to back in data_, so a single copy takes the whole run.
  std::memcpy(out, data_.data() + packets_[first].startOffset, size_t(used));
  if (descriptions) {
    for (size_t i = first; i < end; ++i) {
      descriptions[i - first] = packets_[i];
      // Offsets become relative to out: packets of 300 and 200 bytes stored from 5000 on are
      // reported at 0 and 300.
      descriptions[i - first].startOffset -= packets_[first].startOffset;
    }
  }
  *bytes = uint32_t(used);
  *packets = uint32_t(end - first);
  return kAudioStatusOK;
}
