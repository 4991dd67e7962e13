#include "platform/sdl/SDLLibrary.h"

#include <SDL2/SDL_syswm.h>

#include <atomic>
#include <cstdlib>
#include <type_traits>

#include "platform/runtime/RuntimeHooks.h"
#include "platform/runtime/SharedLibrary.h"

static_assert(std::is_same_v<decltype(SDLLibrary::SDL_GetWindowWMInfo), decltype(&::SDL_GetWindowWMInfo)>);

namespace {

// SDL2's soname on every Linux distribution; its headers do not spell it.
constexpr const char* kSoname = "libSDL2-2.0.so.0";
constexpr const char* kLoss = "no window or sound output";

std::atomic<const SDLLibrary*> loadedLibrary{nullptr};

const SDLLibrary* load() {
  static SDLLibrary library;
  void* handle = shared_library::open(kSoname, kLoss);
  if (!handle) return nullptr;
  bool complete = true;
#define BOPBOP_SDL_FIND(name) \
  complete = shared_library::find({&handle, 1}, "SDL", #name, kLoss, library.name) && complete;
  BOPBOP_SDL_FUNCTIONS(BOPBOP_SDL_FIND)
  BOPBOP_SDL_FIND(SDL_GetWindowWMInfo)
#undef BOPBOP_SDL_FIND
  if (!complete) return nullptr;
  loadedLibrary.store(&library, std::memory_order_release);
  return &library;
}

}  // namespace

const SDLLibrary* SDLLibrary::shared() {
  static const SDLLibrary* library = load();
  return library;
}

const SDLLibrary* SDLLibrary::ifLoaded() { return loadedLibrary.load(std::memory_order_acquire); }

const SDLLibrary& SDLLibrary::loaded() {
  const SDLLibrary* library = ifLoaded();
  if (!library) {
    runtime_detail::runtimeLog("SDL used before it was loaded");
    std::abort();
  }
  return *library;
}
