#include "platform/sdl/SDLLibrary.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <type_traits>
#include <string>

#include "platform/runtime/RuntimeHooks.h"

static_assert(std::is_same_v<decltype(SDLLibrary::SDL_GetWindowWMInfo), decltype(&::SDL_GetWindowWMInfo)>);

namespace {

// SDL2's soname on every Linux distribution; its headers do not spell it.
constexpr const char* kSoname = "libSDL2-2.0.so.0";

std::atomic<const SDLLibrary*> loadedLibrary{nullptr};

const SDLLibrary* load() {
  static SDLLibrary library;
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    runtime_detail::runtimeLog(std::string("Could not load ") + kSoname + " (" + dlerror() +
                               "); no window or sound output");
    return nullptr;
  }
  bool complete = true;
  const auto find = [&](const char* name, auto& pointer) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
      runtime_detail::runtimeLog(std::string("SDL has no function ") + name + "; no window or sound output");
      complete = false;
      return;
    }
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
  };
#define BOPBOP_SDL_FIND(name) find(#name, library.name);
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
