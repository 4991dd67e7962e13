#pragma once
// Base64 of bytes (the standard alphabet, "=" padding, no line breaks; empty when libcrypto
// cannot be loaded) and back.
//
// Decoding skips white space and "=" wherever they stand; any other character outside the
// alphabet, or a last group of a single character, gives nil. Empty text gives empty data.

#include <string>
#include <string_view>

#include "platform/runtime/NSObject.h"

class NSData;

std::string base64Encoding(const NSData& data);
std::string base64Encoding(const void* bytes, size_t length);
Ref<NSData> dataWithBase64EncodedString(std::string_view text);
