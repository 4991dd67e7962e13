/*
 * Decodes one stream's packets with FFmpeg and converts the result to interleaved float. A factory
 * configures and opens the codec, then each packet is sent to it and the frames that come back
 * pass through one resampler onto the caller's vector. Codec and resampler keep state between
 * calls, so packets must arrive in stream order.
 */
#include "platform/audio/AudioDecoder.h"

#include <cstring>

#include "platform/audio/AudioFormatCodecs.h"

#include "platform/audio/FFmpegLibrary.h"

AudioStatus AudioDecoder::create(const AudioStreamDescription& format, const std::vector<uint8_t>& cookie,
                                 std::unique_ptr<AudioDecoder>& decoder, double outputRate, uint32_t outputChannels) {
  decoder.reset();
  const FFmpegLibrary* ff = FFmpegLibrary::shared();
  if (!ff) return kAudioStatusUnsupportedFormat;
  const AVCodec* codec = ff->avcodec_find_decoder(codecOfStream(format));
  if (!codec || format.channelsPerFrame == 0 || format.sampleRate <= 0) return kAudioStatusUnsupportedFormat;
  // Owned from here on, so each early return below frees whatever has been allocated so far.
  std::unique_ptr<AudioDecoder> made(new AudioDecoder(*ff));
  made->channels_ = outputChannels > 0 ? outputChannels : format.channelsPerFrame;
  made->outputRate_ = int(outputRate > 0 ? outputRate : format.sampleRate);
  made->codec_ = ff->avcodec_alloc_context3(codec);
  made->frame_ = ff->av_frame_alloc();
  made->packet_ = ff->av_packet_alloc();
  if (!made->codec_ || !made->frame_ || !made->packet_) return kAudioStatusDecodeFailed;
  made->codec_->sample_rate = int(format.sampleRate);
  ff->av_channel_layout_default(&made->codec_->ch_layout, int(format.channelsPerFrame));
  if (!cookie.empty()) {
    // FFmpeg requires zeroed padding after the configuration, and its own allocator because the
    // codec context frees this buffer.
    made->codec_->extradata = static_cast<uint8_t*>(ff->av_mallocz(cookie.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!made->codec_->extradata) return kAudioStatusDecodeFailed;
    std::memcpy(made->codec_->extradata, cookie.data(), cookie.size());
    made->codec_->extradata_size = int(cookie.size());
  }
  if (ff->avcodec_open2(made->codec_, codec, nullptr) < 0) return kAudioStatusDecodeFailed;
  decoder = std::move(made);
  return kAudioStatusOK;
}

// These calls accept null pointers, so a decoder abandoned halfway through create is released the
// same way.
AudioDecoder::~AudioDecoder() {
  ff_->swr_free(&resampler_);
  ff_->av_packet_free(&packet_);
  ff_->av_frame_free(&frame_);
  ff_->avcodec_free_context(&codec_);
}

AudioStatus AudioDecoder::decodePacket(const uint8_t* data, uint32_t size, std::vector<float>& pcm) {
  // Copying into an FFmpeg packet supplies the padding that decoders may read past the end of the
  // data.
  if (ff_->av_new_packet(packet_, int(size)) < 0) return kAudioStatusDecodeFailed;
  std::memcpy(packet_->data, data, size);
  int result = ff_->avcodec_send_packet(codec_, packet_);
  ff_->av_packet_unref(packet_);
  if (result < 0) return kAudioStatusDecodeFailed;
  // One packet can yield no frame, one or several, so the decoder is drained until it asks for
  // more.
  while ((result = ff_->avcodec_receive_frame(codec_, frame_)) >= 0) {
    AudioStatus status = appendFrame(pcm);
    ff_->av_frame_unref(frame_);
    if (status != kAudioStatusOK) return status;
  }
  // EAGAIN means that more input is wanted, the normal end of a packet.
  return result == AVERROR(EAGAIN) ? kAudioStatusOK : kAudioStatusDecodeFailed;
}

AudioStatus AudioDecoder::appendFrame(std::vector<float>& pcm) {
  // Made on the first frame, because only then are the decoder's real sample format, rate and
  // layout known.
  if (!resampler_) {
    AVChannelLayout output;
    ff_->av_channel_layout_default(&output, int(channels_));
    int made = ff_->swr_alloc_set_opts2(&resampler_, &output, AV_SAMPLE_FMT_FLT, outputRate_, &frame_->ch_layout,
                                   AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr);
    if (made < 0 || ff_->swr_init(resampler_) < 0) {
      ff_->swr_free(&resampler_);
      return kAudioStatusDecodeFailed;
    }
  }
  // An upper bound that includes samples the resampler still holds; pcm grows by it and is then
  // trimmed to what was converted. 1024 stereo frames add 2048 floats.
  int room = ff_->swr_get_out_samples(resampler_, frame_->nb_samples);
  if (room < 0) return kAudioStatusDecodeFailed;
  size_t start = pcm.size();
  pcm.resize(start + size_t(room) * channels_);
  uint8_t* out = reinterpret_cast<uint8_t*>(pcm.data() + start);
  int converted = ff_->swr_convert(resampler_, &out, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
  if (converted < 0) {
    pcm.resize(start);
    return kAudioStatusDecodeFailed;
  }
  pcm.resize(start + size_t(converted) * channels_);
  return kAudioStatusOK;
}
