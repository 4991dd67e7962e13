#include "platform/foundation/CryptoLibrary.h"

#include <atomic>

#include "platform/runtime/SharedLibrary.h"

namespace {

// The soname of OpenSSL 3's libcrypto; its headers do not spell it.
constexpr const char* kSoname = "libcrypto.so.3";
constexpr const char* kLoss = "MD5, SHA-1 and Base64 give empty text (no fingerprints or request signatures)";

std::atomic<const CryptoLibrary*> loadedLibrary{nullptr};

const CryptoLibrary* load() {
  static CryptoLibrary library;
  void* handle = shared_library::open(kSoname, kLoss);
  if (!handle) return nullptr;
  bool complete = true;
#define BOPBOP_CRYPTO_FIND(name) \
  complete = shared_library::find({&handle, 1}, "libcrypto", #name, kLoss, library.name) && complete;
  BOPBOP_CRYPTO_FUNCTIONS(BOPBOP_CRYPTO_FIND)
#undef BOPBOP_CRYPTO_FIND
  if (!complete) return nullptr;
  loadedLibrary.store(&library, std::memory_order_release);
  return &library;
}

}  // namespace

const CryptoLibrary* CryptoLibrary::shared() {
  static const CryptoLibrary* library = load();
  return library;
}

const CryptoLibrary* CryptoLibrary::ifLoaded() { return loadedLibrary.load(std::memory_order_acquire); }
