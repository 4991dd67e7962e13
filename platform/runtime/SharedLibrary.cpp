/*
 * Wraps dlopen and dlsym so that each failure is logged with its consequence and reported to the
 * caller as null.
 */
#include "platform/runtime/SharedLibrary.h"

#include <dlfcn.h>

#include <string>

#include "platform/runtime/RuntimeHooks.h"

namespace shared_library {

void* open(const char* soname, const char* loss) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) runtime_detail::runtimeLog(std::string("Could not load ") + soname + " (" + dlerror() + "); " + loss);
  return handle;
}

void* findSymbol(std::span<void* const> handles, const char* library, const char* name, const char* loss) {
  // Earlier handles win when several libraries export the same name.
  for (void* handle : handles) {
    if (void* symbol = dlsym(handle, name)) return symbol;
  }
  runtime_detail::runtimeLog(std::string(library) + " has no function " + name + "; " + loss);
  return nullptr;
}

}  // namespace shared_library
