#pragma once
// OpenSSL's libcrypto, loaded on first use, for the digests (MD5, SHA-1 and its HMAC) and Base64
// encoding. Linked directly it would bind thousands of its own symbols at every program's start,
// though most programs never take a digest; here only the first digest pays for it.
//   const CryptoLibrary* crypto = CryptoLibrary::shared();  if (!crypto) no digest;

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <string_view>

#include "platform/runtime/SharedLibrary.h"

#define BOPBOP_CRYPTO_FUNCTIONS(F) F(EVP_Digest) F(EVP_md5) F(EVP_sha1) F(HMAC) F(EVP_EncodeBlock)

struct CryptoLibrary {
  BOPBOP_LIBRARY_FUNCTIONS(BOPBOP_CRYPTO_FUNCTIONS)

  // Loads it on the first call; nil, logged once, when the library or one of its functions
  // cannot be found.
  static const CryptoLibrary* shared();
  // Nil until shared() has loaded it.
  static const CryptoLibrary* ifLoaded();
};

// The raw digest of bytes by the algorithm the table names (&CryptoLibrary::EVP_md5, ...), or empty
// text when libcrypto cannot be loaded or refuses the digest.
std::string cryptoDigest(decltype(&::EVP_md5) CryptoLibrary::*algorithm, std::string_view bytes);
