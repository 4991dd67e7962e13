#include "platform/audio/AudioDecoder.h"

#include <cstring>

#include "platform/audio/AudioFormatCodecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

AudioStatus AudioDecoder::create(const AudioStreamDescription& format, const std::vector<uint8_t>& cookie,
                                 std::unique_ptr<AudioDecoder>& decoder) {
  decoder.reset();
  const AVCodec* codec = avcodec_find_decoder(codecOfAudioFormat(format.formatID));
  if (!codec || format.channelsPerFrame == 0 || format.sampleRate <= 0) return kAudioStatusUnsupportedFormat;
  std::unique_ptr<AudioDecoder> made(new AudioDecoder);
  made->channels_ = format.channelsPerFrame;
  made->sampleRate_ = int(format.sampleRate);
  made->codec_ = avcodec_alloc_context3(codec);
  made->frame_ = av_frame_alloc();
  made->packet_ = av_packet_alloc();
  if (!made->codec_ || !made->frame_ || !made->packet_) return kAudioStatusDecodeFailed;
  made->codec_->sample_rate = made->sampleRate_;
  av_channel_layout_default(&made->codec_->ch_layout, int(format.channelsPerFrame));
  if (!cookie.empty()) {
    made->codec_->extradata = static_cast<uint8_t*>(av_mallocz(cookie.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!made->codec_->extradata) return kAudioStatusDecodeFailed;
    std::memcpy(made->codec_->extradata, cookie.data(), cookie.size());
    made->codec_->extradata_size = int(cookie.size());
  }
  if (avcodec_open2(made->codec_, codec, nullptr) < 0) return kAudioStatusDecodeFailed;
  decoder = std::move(made);
  return kAudioStatusOK;
}

AudioDecoder::~AudioDecoder() {
  swr_free(&resampler_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
}

AudioStatus AudioDecoder::decodePacket(const uint8_t* data, uint32_t size, std::vector<float>& pcm) {
  if (av_new_packet(packet_, int(size)) < 0) return kAudioStatusDecodeFailed;
  std::memcpy(packet_->data, data, size);
  int result = avcodec_send_packet(codec_, packet_);
  av_packet_unref(packet_);
  if (result < 0) return kAudioStatusDecodeFailed;
  while ((result = avcodec_receive_frame(codec_, frame_)) >= 0) {
    AudioStatus status = appendFrame(pcm);
    av_frame_unref(frame_);
    if (status != kAudioStatusOK) return status;
  }
  return result == AVERROR(EAGAIN) ? kAudioStatusOK : kAudioStatusDecodeFailed;
}

AudioStatus AudioDecoder::appendFrame(std::vector<float>& pcm) {
  if (!resampler_) {
    AVChannelLayout output;
    av_channel_layout_default(&output, int(channels_));
    int made = swr_alloc_set_opts2(&resampler_, &output, AV_SAMPLE_FMT_FLT, sampleRate_, &frame_->ch_layout,
                                   AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr);
    if (made < 0 || swr_init(resampler_) < 0) {
      swr_free(&resampler_);
      return kAudioStatusDecodeFailed;
    }
  }
  int room = swr_get_out_samples(resampler_, frame_->nb_samples);
  if (room < 0) return kAudioStatusDecodeFailed;
  size_t start = pcm.size();
  pcm.resize(start + size_t(room) * channels_);
  uint8_t* out = reinterpret_cast<uint8_t*>(pcm.data() + start);
  int converted = swr_convert(resampler_, &out, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
  if (converted < 0) {
    pcm.resize(start);
    return kAudioStatusDecodeFailed;
  }
  pcm.resize(start + size_t(converted) * channels_);
  return kAudioStatusOK;
}
