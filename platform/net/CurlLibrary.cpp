#include "platform/net/CurlLibrary.h"

#include <atomic>

#include "platform/runtime/SharedLibrary.h"

namespace {

// The soname of libcurl's ABI 4 (every release since 7.16); curl's headers do not spell it.
constexpr const char* kSoname = "libcurl.so.4";
constexpr const char* kLoss = "no network";

std::atomic<const CurlLibrary*> loadedLibrary{nullptr};

const CurlLibrary* load() {
  static CurlLibrary library;
  void* handle = shared_library::open(kSoname, kLoss);
  if (!handle) return nullptr;
  bool complete = true;
#define BOPBOP_CURL_FIND(name) \
  complete = shared_library::find({&handle, 1}, "libcurl", #name, kLoss, library.name) && complete;
  BOPBOP_CURL_FUNCTIONS(BOPBOP_CURL_FIND)
#undef BOPBOP_CURL_FIND
  if (!complete) return nullptr;
  library.curl_global_init(CURL_GLOBAL_DEFAULT);  // once, before any handle
  loadedLibrary.store(&library, std::memory_order_release);
  return &library;
}

}  // namespace

const CurlLibrary* CurlLibrary::shared() {
  static const CurlLibrary* library = load();
  return library;
}

const CurlLibrary* CurlLibrary::ifLoaded() { return loadedLibrary.load(std::memory_order_acquire); }
