#include "platform/audio/FFmpegLibrary.h"

#include <dlfcn.h>

#include <array>
#include <string>

#include "platform/foundation/NSLog.h"

namespace {

#define BOPBOP_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)
// In dependency order, so each finds what it needs already loaded.
constexpr std::array kLibraries = {
    BOPBOP_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), BOPBOP_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    BOPBOP_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), BOPBOP_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
#undef BOPBOP_SONAME

// Looks the name up in every loaded FFmpeg library; false when none has it.
template <class Pointer>
bool find(const std::array<void*, kLibraries.size()>& handles, const char* name, Pointer& pointer) {
  for (void* handle : handles) {
    if (void* symbol = dlsym(handle, name)) {
      pointer = reinterpret_cast<Pointer>(symbol);
      return true;
    }
  }
  NSLog("FFmpeg has no function %s; songs cannot be played", name);
  return false;
}

const FFmpegLibrary* load() {
  static FFmpegLibrary library;
  std::array<void*, kLibraries.size()> handles{};
  for (size_t i = 0; i < kLibraries.size(); ++i) {
    handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      NSLog("Could not load %s (%s); songs cannot be played", kLibraries[i], dlerror());
      return nullptr;
    }
  }
  bool complete = true;
#define BOPBOP_FFMPEG_FIND(name) complete = find(handles, #name, library.name) && complete;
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
