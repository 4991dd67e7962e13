#pragma once
// Which FFmpeg codec stands behind each compressed format id, both ways, and how an uncompressed
// codec reads as linear PCM.

#include <cstdint>

#include "platform/audio/AudioTypes.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

// 0 when the codec has no format id here.
uint32_t audioFormatOfCodec(AVCodecID codec);
// AV_CODEC_ID_NONE when the format id is not one of ours.
AVCodecID codecOfAudioFormat(uint32_t format);
// Linear PCM codecs: fills the format id, flags and bits per channel; false for any other codec.
bool linearPCMOfCodec(AVCodecID codec, AudioStreamDescription& format);
// The codec of a stream, compressed or linear PCM; AV_CODEC_ID_NONE when there is none here.
AVCodecID codecOfStream(const AudioStreamDescription& format);
