#pragma once
// Owners of FFmpeg's objects, so every way out of an encode or decode frees them.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct FfmpegCodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FfmpegFrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FfmpegPacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using FfmpegCodecContext = std::unique_ptr<AVCodecContext, FfmpegCodecContextFree>;
using FfmpegFrame = std::unique_ptr<AVFrame, FfmpegFrameFree>;
using FfmpegPacket = std::unique_ptr<AVPacket, FfmpegPacketFree>;
