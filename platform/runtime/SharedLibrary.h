#pragma once
// Opening a library at run time, for the heavy ones only some programs use (FFmpeg, SDL,
// OpenAL): each failure is logged with what the program loses without it.
//   void* handle = shared_library::open("libSDL2-2.0.so.0", "no window");
//   shared_library::find({&handle, 1}, "SDL", "SDL_Init", "no window", pointer);

#include <span>

namespace shared_library {

// The handle, or nil when the library cannot be loaded.
void* open(const char* soname, const char* loss);
// The function from the first of the handles that has it, or nil when none does.
void* findSymbol(std::span<void* const> handles, const char* library, const char* name, const char* loss);

template <class Pointer>
bool find(std::span<void* const> handles, const char* library, const char* name, const char* loss, Pointer& pointer) {
  void* symbol = findSymbol(handles, library, name, loss);
  if (symbol) pointer = reinterpret_cast<Pointer>(symbol);
  return symbol != nullptr;
}

}  // namespace shared_library
