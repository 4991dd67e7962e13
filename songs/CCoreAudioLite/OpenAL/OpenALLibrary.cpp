#include "songs/CCoreAudioLite/OpenAL/OpenALLibrary.h"

#include "platform/runtime/SharedLibrary.h"

namespace {

// OpenAL Soft's soname; its headers do not spell it.
constexpr const char* kSoname = "libopenal.so.1";
constexpr const char* kLoss = "no positional sound";

const OpenALLibrary* load() {
  static OpenALLibrary library;
  void* handle = shared_library::open(kSoname, kLoss);
  if (!handle) return nullptr;
  bool complete = true;
#define BOPBOP_OPENAL_FIND(name) \
  complete = shared_library::find({&handle, 1}, "OpenAL", #name, kLoss, library.name) && complete;
  BOPBOP_OPENAL_FUNCTIONS(BOPBOP_OPENAL_FIND)
#undef BOPBOP_OPENAL_FIND
  return complete ? &library : nullptr;
}

}  // namespace

const OpenALLibrary* OpenALLibrary::shared() {
  static const OpenALLibrary* library = load();
  return library;
}
