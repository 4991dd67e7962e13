#include "platform/audio/AudioFormatCodecs.h"

#include "platform/audio/AudioTypes.h"

namespace {
struct FormatCodec {
  uint32_t format;
  AVCodecID codec;
};
constexpr FormatCodec kFormatCodecs[] = {
    {kAudioFormatAAC, AV_CODEC_ID_AAC},
    {kAudioFormatMPEGLayer3, AV_CODEC_ID_MP3},
    {kAudioFormatAppleLossless, AV_CODEC_ID_ALAC},
    {kAudioFormatFLAC, AV_CODEC_ID_FLAC},
};
}  // namespace

uint32_t audioFormatOfCodec(AVCodecID codec) {
  for (const FormatCodec& entry : kFormatCodecs)
    if (entry.codec == codec) return entry.format;
  return 0;
}

AVCodecID codecOfAudioFormat(uint32_t format) {
  for (const FormatCodec& entry : kFormatCodecs)
    if (entry.format == format) return entry.codec;
  return AV_CODEC_ID_NONE;
}
