#pragma once
// Owners of FFmpeg's objects, so every way out of an encode or decode frees them. They exist only
// once FFmpegLibrary::shared() has loaded it.

#include <memory>

#include "platform/audio/FFmpegLibrary.h"

struct FfmpegCodecContextFree {
  void operator()(AVCodecContext* context) const { FFmpegLibrary::shared()->avcodec_free_context(&context); }
};
struct FfmpegFrameFree {
  void operator()(AVFrame* frame) const { FFmpegLibrary::shared()->av_frame_free(&frame); }
};
struct FfmpegPacketFree {
  void operator()(AVPacket* packet) const { FFmpegLibrary::shared()->av_packet_free(&packet); }
};
struct FfmpegInputClose {
  void operator()(AVFormatContext* format) const { FFmpegLibrary::shared()->avformat_close_input(&format); }
};

using FfmpegCodecContext = std::unique_ptr<AVCodecContext, FfmpegCodecContextFree>;
using FfmpegFrame = std::unique_ptr<AVFrame, FfmpegFrameFree>;
using FfmpegPacket = std::unique_ptr<AVPacket, FfmpegPacketFree>;
using FfmpegInput = std::unique_ptr<AVFormatContext, FfmpegInputClose>;
