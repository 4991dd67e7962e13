#include "platform/foundation/MD5.h"

#include "platform/foundation/CryptoLibrary.h"

std::string md5Hex(std::string_view bytes) {
  const CryptoLibrary* crypto = CryptoLibrary::shared();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!crypto || !crypto->EVP_Digest(bytes.data(), bytes.size(), digest, &length, crypto->EVP_md5(), nullptr)) {
    return std::string();
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) hex += {kDigits[digest[i] >> 4], kDigits[digest[i] & 15]};
  return hex;
}
