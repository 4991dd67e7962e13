#pragma once
// The MD5 digest of bytes as 32 lower-case hexadecimal digits: the fingerprint of scripts, charts
// and the signatures the game service checks. Empty when libcrypto cannot be loaded.

#include <string>
#include <string_view>

std::string md5Hex(std::string_view bytes);
