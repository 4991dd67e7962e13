/*
 * Spells a binary digest as hexadecimal text; an empty digest gives empty text.
 */
#include "platform/foundation/MD5.h"

#include "platform/foundation/CryptoLibrary.h"

std::string md5Hex(std::string_view bytes) {
  const std::string digest = cryptoDigest(&CryptoLibrary::EVP_md5, bytes);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  // The bytes are unsigned so that neither index can be negative: 0xd4 gives 13, then 4, hence
  // "d4".
  for (const unsigned char byte : digest) hex += {kDigits[byte >> 4], kDigits[byte & 15]};
  return hex;
}
