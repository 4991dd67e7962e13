#pragma once
// Turns the compressed packets of one stream into interleaved 32-bit float frames at the stream's
// sample rate and channel count, or at the ones asked for (FFmpeg's decoder and resampler). The codec configuration (the
// "magic cookie" of the file) is what lets a decoder read raw packets.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioTypes.h"

struct AVCodecContext;
struct FFmpegLibrary;
struct AVFrame;
struct AVPacket;
struct SwrContext;

class AudioDecoder {
 public:
  // outputRate and outputChannels 0: the stream's own.
  static AudioStatus create(const AudioStreamDescription& format, const std::vector<uint8_t>& cookie,
                            std::unique_ptr<AudioDecoder>& decoder, double outputRate = 0, uint32_t outputChannels = 0);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  // Appends the frames of one packet to pcm.
  AudioStatus decodePacket(const uint8_t* data, uint32_t size, std::vector<float>& pcm);
  uint32_t channels() const { return channels_; }

 private:
  explicit AudioDecoder(const FFmpegLibrary& ff) : ff_(&ff) {}
  AudioStatus appendFrame(std::vector<float>& pcm);

  const FFmpegLibrary* ff_;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* resampler_ = nullptr;
  uint32_t channels_ = 0;
  int outputRate_ = 0;
};
