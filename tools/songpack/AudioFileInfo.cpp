/*
 * Opens the file, finds its best audio stream, sets up that stream's decoder and counts the
 * samples that come out. The first of the checked steps to fail ends the read with its own
 * message. One packet and one frame serve the whole file, so each is unreferenced before it is
 * filled again.
 */
#include "tools/songpack/AudioFileInfo.h"

#include "platform/audio/FFmpegObjects.h"

namespace {

std::optional<AudioFileInfo> failWith(std::string* error, std::string what) {
  if (error) *error = std::move(what);
  return std::nullopt;
}

}  // namespace

std::optional<AudioFileInfo> AudioFileInfo::read(const std::string& path, std::string* error) {
  const FFmpegLibrary* library = FFmpegLibrary::shared();
  if (!library) return failWith(error, "FFmpeg cannot be loaded");
  const FFmpegLibrary& ff = *library;
  AVFormatContext* opened = nullptr;
  if (ff.avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return failWith(error, "cannot open " + path);
  // A failed open leaves no context to release, so the owner takes over only after success.
  FfmpegInput format(opened);
  if (ff.avformat_find_stream_info(format.get(), nullptr) < 0) return failWith(error, "no streams in " + path);
  const AVCodec* codec = nullptr;
  int stream = ff.av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return failWith(error, "no audio in " + path);
  FfmpegCodecContext decoder(ff.avcodec_alloc_context3(codec));
  ff.avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar);
  if (ff.avcodec_open2(decoder.get(), codec, nullptr) < 0) return failWith(error, "cannot decode " + path);

  FfmpegPacket packet(ff.av_packet_alloc());
  FfmpegFrame frame(ff.av_frame_alloc());
  int64_t samples = 0;
  auto drain = [&]() {
    while (ff.avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      samples += frame->nb_samples;
      ff.av_frame_unref(frame.get());
    }
  };
  while (ff.av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream && ff.avcodec_send_packet(decoder.get(), packet.get()) == 0) drain();
    ff.av_packet_unref(packet.get());
  }
  // The null packet tells the decoder that the input has ended, so the last drain also counts the
  // frames it was holding back.
  ff.avcodec_send_packet(decoder.get(), nullptr);
  drain();
  // Samples are counted per channel, so stereo needs no halving: 441000 at a rate of 44100 make 10
  // seconds.
  if (samples == 0 || decoder->sample_rate <= 0) return failWith(error, "no audio samples in " + path);
  return AudioFileInfo{format->iformat->name, codec->name, double(samples) / decoder->sample_rate};
}
