#pragma once
// Which FFmpeg codec stands behind each compressed format id, both ways.

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

// 0 when the codec has no format id here.
uint32_t audioFormatOfCodec(AVCodecID codec);
// AV_CODEC_ID_NONE when the format id is not one of ours.
AVCodecID codecOfAudioFormat(uint32_t format);
