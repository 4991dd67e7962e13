/*
 * Gives a loader the soname of OpenSSL's libcrypto and computes digests through the function table
 * it returns.
 */
#include "platform/foundation/CryptoLibrary.h"

#include <array>

#include "platform/runtime/SharedLibrary.h"

namespace {

struct Crypto {
  using Table = CryptoLibrary;
  static constexpr const char* kName = "libcrypto";
  // The soname of OpenSSL 3's libcrypto; its headers do not spell it.
  static constexpr std::array kSonames = {"libcrypto.so.3"};
  static constexpr const char* kLoss =
      "MD5, SHA-1 and Base64 give empty text (no fingerprints or request signatures)";
};

using Loader = shared_library::OnFirstUse<Crypto>;

}  // namespace

const CryptoLibrary* CryptoLibrary::shared() { return Loader::shared(); }

const CryptoLibrary* CryptoLibrary::ifLoaded() { return Loader::ifLoaded(); }

std::string cryptoDigest(decltype(&::EVP_md5) CryptoLibrary::*algorithm, std::string_view bytes) {
  const CryptoLibrary* crypto = CryptoLibrary::shared();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The order matters: a missing library ends the condition before the table is used. That case
  // and a failed digest both return empty text.
  if (!crypto || !crypto->EVP_Digest(bytes.data(), bytes.size(), digest, &length, (crypto->*algorithm)(), nullptr)) {
    return std::string();
  }
  // These are raw bytes, not hex, and may contain zeros, hence the explicit length.
  return std::string(reinterpret_cast<const char*>(digest), length);
}
