#pragma once
// SDL2, loaded on first use. Linked directly it would bring some forty libraries (X11, Wayland,
// PulseAudio, ...) into every program that links the window, audio or UI code, most of which
// never open a window or the sound card; here only a program that does pays for them.
//   const SDLLibrary* sdl = SDLLibrary::shared();  if (!sdl) fail;  sdl->SDL_Init(SDL_INIT_VIDEO);

#include <SDL2/SDL.h>

#include "platform/runtime/SharedLibrary.h"

// Defined by SDL_syswm.h, which brings X11's headers (and their macros) along: only the code
// that reads it includes it.
struct SDL_SysWMinfo;

#define BOPBOP_SDL_FUNCTIONS(F)                                                                                  \
  F(SDL_Init) F(SDL_InitSubSystem) F(SDL_QuitSubSystem) F(SDL_Quit) F(SDL_WasInit) F(SDL_GetError) F(SDL_free)   \
  F(SDL_CreateWindow) F(SDL_DestroyWindow) F(SDL_GetWindowSize) F(SDL_GL_SetAttribute) F(SDL_GL_CreateContext)   \
  F(SDL_GL_DeleteContext) F(SDL_GL_MakeCurrent) F(SDL_GL_SwapWindow) F(SDL_GL_GetDrawableSize) F(SDL_PumpEvents) \
  F(SDL_PollEvent) F(SDL_PushEvent) F(SDL_StartTextInput) F(SDL_StopTextInput) F(SDL_IsTextInputActive)          \
  F(SDL_GetClipboardText) F(SDL_EnableScreenSaver) F(SDL_DisableScreenSaver) F(SDL_OpenAudioDevice)              \
  F(SDL_CloseAudioDevice) F(SDL_PauseAudioDevice)

struct SDLLibrary {
  BOPBOP_SDL_FUNCTIONS(BOPBOP_LIBRARY_POINTER)
  SDL_bool (*SDL_GetWindowWMInfo)(SDL_Window* window, SDL_SysWMinfo* info) = nullptr;

  template <class Visit>
  void forEachFunction(Visit&& visit) {
    BOPBOP_SDL_FUNCTIONS(BOPBOP_LIBRARY_VISIT)
    visit("SDL_GetWindowWMInfo", SDL_GetWindowWMInfo);
  }

  // Loads it on the first call; nil, logged once, when the library or one of its functions
  // cannot be found.
  static const SDLLibrary* shared();
  // Nil until shared() has loaded it: for code that only asks about SDL's state.
  static const SDLLibrary* ifLoaded();
  // For code that runs only once shared() succeeded (a window, device or event source exists).
  static const SDLLibrary& loaded();
};
