#include "platform/audio/FFmpegLibrary.h"

#include <array>

#include "platform/runtime/SharedLibrary.h"

namespace {

#define BOPBOP_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)

struct FFmpeg {
  using Table = FFmpegLibrary;
  static constexpr const char* kName = "FFmpeg";
  // In dependency order, so each finds what it needs already loaded.
  static constexpr std::array kSonames = {
      BOPBOP_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), BOPBOP_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
      BOPBOP_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), BOPBOP_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
  static constexpr const char* kLoss = "songs cannot be played";

  // Our statuses and logs say what went wrong; FFmpeg's own messages would only repeat it.
  static void prepare(FFmpegLibrary& ffmpeg) { ffmpeg.av_log_set_level(AV_LOG_QUIET); }
};

#undef BOPBOP_SONAME

using Loader = shared_library::OnFirstUse<FFmpeg>;

}  // namespace

const FFmpegLibrary* FFmpegLibrary::shared() { return Loader::shared(); }
