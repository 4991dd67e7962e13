/*
 * Translates between FFmpeg's codec identifiers and the audio format descriptions used here, in
 * both directions. Compressed formats need only an identifier, while linear PCM also depends on
 * sample width and flags and so has its own table. Opening a file goes from codec to format, and
 * creating a decoder goes back.
 */
#include "platform/audio/AudioFormatCodecs.h"

#include "platform/audio/AudioTypes.h"

namespace {
struct FormatCodec {
  uint32_t format;
  AVCodecID codec;
};
// Searched from either side, so a format or codec listed twice would only ever yield its first
// entry.
constexpr FormatCodec kFormatCodecs[] = {
    {kAudioFormatAAC, AV_CODEC_ID_AAC},
    {kAudioFormatMPEGLayer3, AV_CODEC_ID_MP3},
    {kAudioFormatAppleLossless, AV_CODEC_ID_ALAC},
    {kAudioFormatFLAC, AV_CODEC_ID_FLAC},
};
}  // namespace

// 0 stands for a codec without an entry, which AudioFile::open reports as an unsupported format.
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

namespace {
struct LinearCodec {
  AVCodecID codec;
  uint32_t bits;
  uint32_t flags;
};
constexpr uint32_t kSigned = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
constexpr uint32_t kFloat = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
constexpr uint32_t kBig = kAudioFormatFlagIsBigEndian;
// Each pair of width and flags must stay unique, because codecOfStream has nothing else to tell
// the codecs apart.
constexpr LinearCodec kLinearCodecs[] = {
    {AV_CODEC_ID_PCM_U8, 8, kAudioFormatFlagIsPacked},
    {AV_CODEC_ID_PCM_S8, 8, kSigned},
    {AV_CODEC_ID_PCM_S16LE, 16, kSigned},
    {AV_CODEC_ID_PCM_S16BE, 16, kSigned | kBig},
    {AV_CODEC_ID_PCM_S24LE, 24, kSigned},
    {AV_CODEC_ID_PCM_S24BE, 24, kSigned | kBig},
    {AV_CODEC_ID_PCM_S32LE, 32, kSigned},
    {AV_CODEC_ID_PCM_S32BE, 32, kSigned | kBig},
    {AV_CODEC_ID_PCM_F32LE, 32, kFloat},
    {AV_CODEC_ID_PCM_F32BE, 32, kFloat | kBig},
};
}  // namespace

// Sets just these three fields, and leaves format untouched when the codec is not linear PCM.
bool linearPCMOfCodec(AVCodecID codec, AudioStreamDescription& format) {
  for (const LinearCodec& entry : kLinearCodecs) {
    if (entry.codec != codec) continue;
    format.formatID = kAudioFormatLinearPCM;
    format.formatFlags = entry.flags;
    format.bitsPerChannel = entry.bits;
    return true;
  }
  return false;
}

AVCodecID codecOfStream(const AudioStreamDescription& format) {
  if (format.formatID != kAudioFormatLinearPCM) return codecOfAudioFormat(format.formatID);
  for (const LinearCodec& entry : kLinearCodecs) {
    // Flags must match exactly: 16 bits, signed and packed gives the little-endian codec, and one
    // extra flag bit finds none.
    if (entry.bits == format.bitsPerChannel && entry.flags == format.formatFlags) return entry.codec;
  }
  return AV_CODEC_ID_NONE;
}
