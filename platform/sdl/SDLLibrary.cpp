/*
 * Supplies the descriptor from which the shared loader fills SDLLibrary, and the three ways to
 * reach the table: load it, ask for it, or insist on it.
 */
#include "platform/sdl/SDLLibrary.h"

#include <SDL2/SDL_syswm.h>

#include <array>
#include <cstdlib>
#include <type_traits>

#include "platform/runtime/RuntimeHooks.h"
#include "platform/runtime/SharedLibrary.h"

// This pointer's type is written by hand in the header, so it is compared here with SDL's own
// declaration.
static_assert(std::is_same_v<decltype(SDLLibrary::SDL_GetWindowWMInfo), decltype(&::SDL_GetWindowWMInfo)>);

namespace {

struct SDL {
  using Table = SDLLibrary;
  static constexpr const char* kName = "SDL";
  // SDL2's soname on every Linux distribution; its headers do not spell it.
  static constexpr std::array kSonames = {"libSDL2-2.0.so.0"};
  static constexpr const char* kLoss = "no window or sound output";
};

using Loader = shared_library::OnFirstUse<SDL>;

}  // namespace

const SDLLibrary* SDLLibrary::shared() { return Loader::shared(); }

const SDLLibrary* SDLLibrary::ifLoaded() { return Loader::ifLoaded(); }

const SDLLibrary& SDLLibrary::loaded() {
  // Uses ifLoaded(), not shared(), so that a call made too early stops the program instead of
  // quietly loading SDL.
  const SDLLibrary* library = ifLoaded();
  if (!library) {
    runtime_detail::runtimeLog("SDL used before it was loaded");
    std::abort();
  }
  return *library;
}
