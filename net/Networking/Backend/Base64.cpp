/*
 * Encodes through the shared CryptoLibrary, piece by piece, and decodes with a table built at
 * compile time. The decoder passes over white space and "=" wherever they stand and answers null
 * for any other foreign character.
 */
#include "net/Networking/Backend/Base64.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/NSData.h"

namespace {

// A multiple of three, so only the last piece can end in padding; 3072 bytes give 4096 characters.
constexpr size_t kPieceLength = 3 * 1024;
constexpr int8_t kSkip = -2;
constexpr int8_t kInvalid = -1;

constexpr std::array<int8_t, 256> decodingTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = int8_t(i);
  for (char c : std::string_view(" \t\r\n\v\f=")) table[static_cast<unsigned char>(c)] = kSkip;
  return table;
}

constexpr std::array<int8_t, 256> kDecoding = decodingTable();

}  // namespace

std::string base64Encoding(const void* bytes, size_t length) {
  const CryptoLibrary* crypto = CryptoLibrary::shared();
  // Without the library the result is an empty string, the same as for empty input.
  if (!crypto) return std::string();
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::string text;
  text.reserve(4 * ((length + 2) / 3));
  // Whole groups of three bytes per call, so each piece's count fits the library's int.
  unsigned char piece[4 * kPieceLength / 3 + 1];  // and its terminating NUL
  for (size_t at = 0; at < length; at += kPieceLength) {
    const int count = static_cast<int>(std::min(kPieceLength, length - at));
    const int written = crypto->EVP_EncodeBlock(piece, data + at, count);
    text.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(written));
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
    // Four characters of six bits fill 24 bits, or three bytes: "TWFu" becomes "Man".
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
  // Two characters hold 12 bits, of which the low 4 are dropped: "TQ==" gives 1232, and 1232 >> 4
  // is 77, "M".
  if (filled == 2) bytes.push_back(uint8_t(group >> 4));
  if (filled == 3) {
    // Three characters hold 18 bits, of which the low 2 are dropped: "TWE=" gives "Ma".
    bytes.push_back(uint8_t(group >> 10));
    bytes.push_back(uint8_t(group >> 2));
  }
  return makeRef<NSData>(std::move(bytes));
}
