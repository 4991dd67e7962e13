/*
 * Computes SHA-1 and HMAC-SHA1 through the libcrypto functions that CryptoLibrary provides.
 */
#include "platform/foundation/SHA1.h"

#include "platform/foundation/CryptoLibrary.h"

std::string sha1Digest(std::string_view bytes) { return cryptoDigest(&CryptoLibrary::EVP_sha1, bytes); }

std::string hmacSHA1(std::string_view key, std::string_view message) {
  const CryptoLibrary* crypto = CryptoLibrary::shared();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A missing library and a null result from HMAC both end as empty text; length is read only
  // after success.
  if (!crypto || !crypto->HMAC(crypto->EVP_sha1(), key.data(), static_cast<int>(key.size()),
                               reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length)) {
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}
