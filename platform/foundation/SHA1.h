#pragma once
// The SHA-1 digest of bytes (FIPS 180-4) and its HMAC (RFC 2104): the signature the game service
// asks of each request. Both give the 20 raw bytes of the digest, or empty text when libcrypto
// cannot be loaded.

#include <string>
#include <string_view>

std::string sha1Digest(std::string_view bytes);
std::string hmacSHA1(std::string_view key, std::string_view message);
