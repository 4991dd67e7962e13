#include "platform/foundation/SHA1.h"

#include <array>
#include <cstdint>
#include <cstring>

// Written here rather than taken from libcrypto, for the same reason as MD5: that library's
// start-up cost is paid by every program linking the network code, for this one signature.

namespace {

constexpr size_t kBlockSize = 64;

uint32_t rotateLeft(uint32_t value, uint32_t count) { return (value << count) | (value >> (32 - count)); }

void digestBlock(const uint8_t* block, std::array<uint32_t, 5>& state) {
  uint32_t words[80];
  for (int i = 0; i < 16; ++i) {
    words[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               uint32_t(block[4 * i + 3]);
  }
  for (int i = 16; i < 80; ++i) words[i] = rotateLeft(words[i - 3] ^ words[i - 8] ^ words[i - 14] ^ words[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t mix, constant;
    switch (i / 20) {
      case 0: mix = (b & c) | (~b & d), constant = 0x5a827999; break;
      case 1: mix = b ^ c ^ d, constant = 0x6ed9eba1; break;
      case 2: mix = (b & c) | (b & d) | (c & d), constant = 0x8f1bbcdc; break;
      default: mix = b ^ c ^ d, constant = 0xca62c1d6; break;
    }
    const uint32_t next = rotateLeft(a, 5) + mix + e + constant + words[i];
    e = d;
    d = c;
    c = rotateLeft(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

std::string sha1Digest(std::string_view bytes) {
  std::array<uint32_t, 5> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t whole = bytes.size() / kBlockSize * kBlockSize;
  for (size_t offset = 0; offset < whole; offset += kBlockSize) digestBlock(data + offset, state);
  // The rest, the 0x80 marker and the length in bits (big-endian) fill one or two last blocks.
  uint8_t tail[2 * kBlockSize] = {};
  const size_t rest = bytes.size() - whole;
  if (rest > 0) std::memcpy(tail, data + whole, rest);
  tail[rest] = 0x80;
  const size_t tailLength = rest < kBlockSize - 8 ? kBlockSize : 2 * kBlockSize;
  const uint64_t bits = uint64_t(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) tail[tailLength - 1 - i] = uint8_t(bits >> (8 * i));
  for (size_t offset = 0; offset < tailLength; offset += kBlockSize) digestBlock(tail + offset, state);

  std::string digest(20, '\0');
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = char(uint8_t(state[i / 4] >> (24 - 8 * (i % 4))));
  return digest;
}

std::string hmacSHA1(std::string_view key, std::string_view message) {
  std::string block = key.size() > kBlockSize ? sha1Digest(key) : std::string(key);
  block.resize(kBlockSize, '\0');
  std::string inner(block), outer(block);
  for (size_t i = 0; i < kBlockSize; ++i) {
    inner[i] = char(inner[i] ^ 0x36);
    outer[i] = char(outer[i] ^ 0x5c);
  }
  return sha1Digest(outer + sha1Digest(inner.append(message)));
}
