#include "songs/CCoreAudioLite/OpenAL/OpenALLibrary.h"

#include <array>

#include "platform/runtime/SharedLibrary.h"

namespace {

struct OpenAL {
  using Table = OpenALLibrary;
  static constexpr const char* kName = "OpenAL";
  // OpenAL Soft's soname; its headers do not spell it.
  static constexpr std::array kSonames = {"libopenal.so.1"};
  static constexpr const char* kLoss = "no positional sound";
};

using Loader = shared_library::OnFirstUse<OpenAL>;

}  // namespace

const OpenALLibrary* OpenALLibrary::shared() { return Loader::shared(); }
