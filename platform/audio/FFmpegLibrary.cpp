#include "platform/audio/FFmpegLibrary.h"

#include <array>

#include "platform/runtime/SharedLibrary.h"

namespace {

#define BOPBOP_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)
// In dependency order, so each finds what it needs already loaded.
constexpr std::array kLibraries = {
    BOPBOP_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), BOPBOP_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    BOPBOP_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), BOPBOP_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
#undef BOPBOP_SONAME

constexpr const char* kLoss = "songs cannot be played";

const FFmpegLibrary* load() {
  static FFmpegLibrary library;
  std::array<void*, kLibraries.size()> handles{};
  for (size_t i = 0; i < kLibraries.size(); ++i) {
    handles[i] = shared_library::open(kLibraries[i], kLoss);
    if (!handles[i]) return nullptr;
  }
  bool complete = true;
#define BOPBOP_FFMPEG_FIND(name) \
  complete = shared_library::find(handles, "FFmpeg", #name, kLoss, library.name) && complete;
  BOPBOP_FFMPEG_FUNCTIONS(BOPBOP_FFMPEG_FIND)
#undef BOPBOP_FFMPEG_FIND
  if (!complete) return nullptr;
  // Our statuses and logs say what went wrong; FFmpeg's own messages would only repeat it.
  library.av_log_set_level(AV_LOG_QUIET);
  return &library;
}

}  // namespace

const FFmpegLibrary* FFmpegLibrary::shared() {
  static const FFmpegLibrary* library = load();
  return library;
}
