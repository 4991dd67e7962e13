#include "tools/songpack/M4aWriter.h"

// Sections: the encoder session, write().

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "tools/songpack/FfmpegObjects.h"

namespace {

// ---- the encoder session ----------------------------------------------------------------------

struct OutputFree {
  void operator()(AVFormatContext* format) const {
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
  }
};

std::string describe(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

class Encoder {
 public:
  bool open(const std::string& path, int sampleRate, int bitRate, std::string& error) {
    AVFormatContext* format = nullptr;
    if (int code = avformat_alloc_output_context2(&format, nullptr, "ipod", path.c_str()); code < 0)
      return fail(error, describe("no MPEG-4 audio muxer", code));
    format_.reset(format);
    format_->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) return fail(error, "no AAC encoder");
    codec_.reset(avcodec_alloc_context3(codec));
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->sample_rate = sampleRate;
    codec_->bit_rate = bitRate;
    codec_->time_base = {1, sampleRate};
    codec_->thread_count = 1;
    codec_->flags |= AV_CODEC_FLAG_BITEXACT;
    av_channel_layout_default(&codec_->ch_layout, 2);
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(codec_.get(), codec, nullptr); code < 0)
      return fail(error, describe("AAC encoder", code));
    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (!stream_) return fail(error, "no stream");
    stream_->time_base = codec_->time_base;
    avcodec_parameters_from_context(stream_->codecpar, codec_.get());
    if (int code = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE); code < 0)
      return fail(error, describe(path.c_str(), code));
    if (int code = avformat_write_header(format_.get(), nullptr); code < 0)
      return fail(error, describe("MPEG-4 header", code));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    return true;
  }

  bool encode(const StereoBuffer& audio, std::string& error) {
    size_t frameSize = size_t(codec_->frame_size);
    for (size_t at = 0; at < audio.frames(); at += frameSize) {
      size_t count = std::min(frameSize, audio.frames() - at);
      frame_->nb_samples = int(count);
      frame_->format = codec_->sample_fmt;
      frame_->sample_rate = codec_->sample_rate;
      av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
      if (int code = av_frame_get_buffer(frame_.get(), 0); code < 0) return fail(error, describe("frame", code));
      std::copy_n(audio.left.begin() + long(at), count, reinterpret_cast<float*>(frame_->data[0]));
      std::copy_n(audio.right.begin() + long(at), count, reinterpret_cast<float*>(frame_->data[1]));
      frame_->pts = int64_t(at);
      bool sent = send(frame_.get(), error);
      av_frame_unref(frame_.get());
      if (!sent) return false;
    }
    return send(nullptr, error);
  }

  bool finish(std::string& error) {
    if (int code = av_write_trailer(format_.get()); code < 0) return fail(error, describe("MPEG-4 trailer", code));
    return true;
  }

 private:
  static bool fail(std::string& error, std::string what) {
    error = std::move(what);
    return false;
  }

  // Hands a frame (nil to flush) to the encoder and writes every packet it gives back.
  bool send(AVFrame* frame, std::string& error) {
    if (int code = avcodec_send_frame(codec_.get(), frame); code < 0) return fail(error, describe("encoding", code));
    while (true) {
      int code = avcodec_receive_packet(codec_.get(), packet_.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return fail(error, describe("encoding", code));
      av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      if (int written = av_interleaved_write_frame(format_.get(), packet_.get()); written < 0)
        return fail(error, describe("writing", written));
    }
  }

  std::unique_ptr<AVFormatContext, OutputFree> format_;
  FfmpegCodecContext codec_;
  FfmpegFrame frame_;
  FfmpegPacket packet_;
  AVStream* stream_ = nullptr;
};

}  // namespace

// ---- write() ----------------------------------------------------------------------------------

bool M4aWriter::write(const std::string& path, const StereoBuffer& audio, int bitRate, std::string* error) {
  std::string failure;
  Encoder encoder;
  bool written = encoder.open(path, audio.sampleRate, bitRate, failure) && encoder.encode(audio, failure) &&
                 encoder.finish(failure);
  if (!written && error) *error = failure;
  return written;
}
