#pragma once
// FFmpeg, loaded on first use. Linked directly it would bring over a hundred libraries (every
// codec Debian builds it with) into each program that links audio, most of which never open a
// song; here only a program that does pays for them. The song tools encode through it too.
//   const FFmpegLibrary* ff = FFmpegLibrary::shared();  if (!ff) fail;  ff->av_frame_alloc();

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "platform/runtime/SharedLibrary.h"

#define BOPBOP_FFMPEG_FUNCTIONS(F)                                                                                   \
  F(av_frame_alloc) F(av_frame_free) F(av_frame_unref) F(av_mallocz) F(av_channel_layout_default)                   \
  F(av_log_set_level) F(av_rescale_q) F(avcodec_find_decoder) F(avcodec_alloc_context3) F(avcodec_open2)             \
  F(avcodec_free_context) F(avcodec_send_packet) F(avcodec_receive_frame) F(av_packet_alloc) F(av_packet_free)       \
  F(av_packet_unref) F(av_new_packet) F(av_packet_get_side_data) F(avformat_open_input) F(avformat_find_stream_info) \
  F(avformat_close_input) F(av_find_best_stream) F(av_read_frame) F(swr_alloc_set_opts2) F(swr_init) F(swr_free)     \
  F(swr_get_out_samples) F(swr_convert) F(av_channel_layout_copy) F(av_frame_get_buffer) F(av_strerror)              \
  F(avcodec_parameters_to_context) F(avcodec_parameters_from_context) F(avcodec_find_encoder_by_name)               \
  F(avcodec_send_frame) F(avcodec_receive_packet) F(av_packet_rescale_ts) F(avformat_alloc_output_context2)         \
  F(avformat_new_stream) F(avformat_write_header) F(av_interleaved_write_frame) F(av_write_trailer)                 \
  F(avformat_free_context) F(avio_open) F(avio_closep)

struct FFmpegLibrary {
  BOPBOP_LIBRARY_FUNCTIONS(BOPBOP_FFMPEG_FUNCTIONS)

  // Nil, logged once, when a library or one of its functions cannot be found.
  static const FFmpegLibrary* shared();
};
