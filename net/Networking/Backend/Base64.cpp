#include "net/Networking/Backend/Base64.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/foundation/NSData.h"

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kSkip = -2;
constexpr int8_t kInvalid = -1;

constexpr std::array<int8_t, 256> decodingTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
  for (char c : std::string_view(" \t\r\n\v\f=")) table[static_cast<unsigned char>(c)] = kSkip;
  return table;
}

constexpr std::array<int8_t, 256> kDecoding = decodingTable();

}  // namespace

std::string base64Encoding(const void* bytes, size_t length) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  std::string text;
  text.reserve(4 * ((length + 2) / 3));
  for (size_t at = 0; at < length; at += 3) {
    const size_t count = std::min<size_t>(3, length - at);
    uint32_t group = uint32_t(data[at]) << 16;
    if (count > 1) group |= uint32_t(data[at + 1]) << 8;
    if (count > 2) group |= uint32_t(data[at + 2]);
    for (size_t i = 0; i < 4; ++i) text += i <= count ? kAlphabet[(group >> (18 - 6 * i)) & 63] : '=';
  }
  return text;
}

std::string base64Encoding(const NSData& data) { return base64Encoding(data.bytes(), data.length()); }

Ref<NSData> dataWithBase64EncodedString(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 3);
  uint32_t group = 0;
  int filled = 0;
  for (char c : text) {
    int8_t value = kDecoding[static_cast<unsigned char>(c)];
    if (value == kSkip) continue;
    if (value == kInvalid) return nullptr;
    group = (group << 6) | uint32_t(value);
    if (++filled == 4) {
      bytes.push_back(uint8_t(group >> 16));
      bytes.push_back(uint8_t(group >> 8));
      bytes.push_back(uint8_t(group));
      group = 0;
      filled = 0;
    }
  }
  if (filled == 1) return nullptr;  // six bits make no byte
  if (filled == 2) bytes.push_back(uint8_t(group >> 4));
  if (filled == 3) {
    bytes.push_back(uint8_t(group >> 10));
    bytes.push_back(uint8_t(group >> 2));
  }
  return makeRef<NSData>(std::move(bytes));
}
