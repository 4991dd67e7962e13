/*
 * Turns two channels of float samples into AAC packets and stores them in an MPEG-4 audio file.
 * M4aWriter::write() runs one Encoder through open(), encode() and finish(), stopping at the first
 * step that fails. open() sets up the encoder, the container and its header; encode() cuts the
 * samples into frames and passes them to send(), which moves finished packets into the container;
 * finish() writes the trailer. The FFmpeg functions are called through a shared FFmpegLibrary
 * object, which must be there before an Encoder is made.
 */
#include "tools/songpack/M4aWriter.h"

// Sections: the encoder session, write().

#include <algorithm>

#include "platform/audio/FFmpegObjects.h"

namespace {

// ---- the encoder session ----------------------------------------------------------------------

struct OutputFree {
  // Closes the output file before freeing the context, because avformat_free_context() does not
  // close it. `pb` is null when open() failed before avio_open(). Dereferencing shared() relies on
  // write() having found the library before any Encoder existed.
  void operator()(AVFormatContext* format) const {
    const FFmpegLibrary& ff = *FFmpegLibrary::shared();
    if (format->pb) ff.avio_closep(&format->pb);
    ff.avformat_free_context(format);
  }
};

class Encoder {
 public:
  explicit Encoder(const FFmpegLibrary& ff) : ff_(ff) {}

  bool open(const std::string& path, int sampleRate, int bitRate, std::string& error) {
    AVFormatContext* format = nullptr;
    if (int code = ff_.avformat_alloc_output_context2(&format, nullptr, "ipod", path.c_str()); code < 0)
      return fail(error, describe("no MPEG-4 audio muxer", code));
    format_.reset(format);
    // Set before the header is written, since the flag governs what the muxer puts there.
    format_->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* codec = ff_.avcodec_find_encoder_by_name("aac");
    if (!codec) return fail(error, "no AAC encoder");
    codec_.reset(ff_.avcodec_alloc_context3(codec));
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->sample_rate = sampleRate;
    codec_->bit_rate = bitRate;
    // One tick is one sample, so encode() can use a sample index directly as a timestamp.
    codec_->time_base = {1, sampleRate};
    codec_->thread_count = 1;
    codec_->flags |= AV_CODEC_FLAG_BITEXACT;
    ff_.av_channel_layout_default(&codec_->ch_layout, 2);
    // Such a container keeps the codec's setup data in its header instead of in the packets. The
    // encoder has to know this before avcodec_open2().
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = ff_.avcodec_open2(codec_.get(), codec, nullptr); code < 0)
      return fail(error, describe("AAC encoder", code));
    stream_ = ff_.avformat_new_stream(format_.get(), nullptr);
    if (!stream_) return fail(error, "no stream");
    // Only a request: avformat_write_header() may choose another time base, which is why send()
    // rescales each packet.
    stream_->time_base = codec_->time_base;
    // Copied after avcodec_open2(), as opening the encoder is what fills in its setup data.
    ff_.avcodec_parameters_from_context(stream_->codecpar, codec_.get());
    if (int code = ff_.avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE); code < 0)
      return fail(error, describe(path.c_str(), code));
    if (int code = ff_.avformat_write_header(format_.get(), nullptr); code < 0)
      return fail(error, describe("MPEG-4 header", code));
    frame_.reset(ff_.av_frame_alloc());
    packet_.reset(ff_.av_packet_alloc());
    return true;
  }

  // Feeds the encoder frames of the size it asks for, the last one holding what is left. With a
  // frame size of 1024, 2500 samples go in as 1024, 1024 and 452, stamped 0, 1024 and 2048. Empty
  // audio skips the loop and only flushes.
  bool encode(const StereoBuffer& audio, std::string& error) {
    size_t frameSize = size_t(codec_->frame_size);
    for (size_t at = 0; at < audio.frames(); at += frameSize) {
      size_t count = std::min(frameSize, audio.frames() - at);
      frame_->nb_samples = int(count);
      frame_->format = codec_->sample_fmt;
      frame_->sample_rate = codec_->sample_rate;
      ff_.av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
      // Allocates from the sample count, format and channel layout, so those are set first.
      if (int code = ff_.av_frame_get_buffer(frame_.get(), 0); code < 0) return fail(error, describe("frame", code));
      // The sample format is planar: the first plane is the left channel and the second the right,
      // not interleaved pairs.
      std::copy_n(audio.left.begin() + long(at), count, reinterpret_cast<float*>(frame_->data[0]));
      std::copy_n(audio.right.begin() + long(at), count, reinterpret_cast<float*>(frame_->data[1]));
      frame_->pts = int64_t(at);
      bool sent = send(frame_.get(), error);
      // Drops the buffer before the result is looked at, so the next turn can allocate into a
      // blank frame. The encoder holds its own reference to data it still needs.
      ff_.av_frame_unref(frame_.get());
      if (!sent) return false;
    }
    // The encoder holds samples back, so without this flush the end of the song would be missing.
    return send(nullptr, error);
  }

  // Must follow the flush in encode(): the trailer step completes the index of packets, without
  // which players cannot read the file.
  bool finish(std::string& error) {
    if (int code = ff_.av_write_trailer(format_.get()); code < 0) return fail(error, describe("MPEG-4 trailer", code));
    return true;
  }

 private:
  std::string describe(const char* what, int code) const {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff_.av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
  }

  static bool fail(std::string& error, std::string what) {
    error = std::move(what);
    return false;
  }

  // Hands a frame (nil to flush) to the encoder and writes every packet it gives back.
  bool send(AVFrame* frame, std::string& error) {
    if (int code = ff_.avcodec_send_frame(codec_.get(), frame); code < 0) return fail(error, describe("encoding", code));
    while (true) {
      int code = ff_.avcodec_receive_packet(codec_.get(), packet_.get());
      // The encoder either wants more input or, after a flush, has nothing left. Both are the
      // normal way out.
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return fail(error, describe("encoding", code));
      ff_.av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      // Takes over the packet's data and leaves the packet blank, so packet_ can be reused without
      // an unref.
      if (int written = ff_.av_interleaved_write_frame(format_.get(), packet_.get()); written < 0)
        return fail(error, describe("writing", written));
    }
  }

  const FFmpegLibrary& ff_;
  // Declared before the codec, frame and packet, so it is destroyed after them.
  std::unique_ptr<AVFormatContext, OutputFree> format_;
  FfmpegCodecContext codec_;
  FfmpegFrame frame_;
  FfmpegPacket packet_;
  // Borrowed: the stream belongs to format_ and is freed with it.
  AVStream* stream_ = nullptr;
};

}  // namespace

// ---- write() ----------------------------------------------------------------------------------

bool M4aWriter::write(const std::string& path, const StereoBuffer& audio, int bitRate, std::string* error) {
  const FFmpegLibrary* ff = FFmpegLibrary::shared();
  if (!ff) {
    if (error) *error = "FFmpeg cannot be loaded";
    return false;
  }
  std::string failure;
  Encoder encoder(*ff);
  bool written = encoder.open(path, audio.sampleRate, bitRate, failure) && encoder.encode(audio, failure) &&
                 encoder.finish(failure);
  if (!written && error) *error = failure;
  return written;
}
