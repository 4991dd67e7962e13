/*
 * Checks both digest functions against known values, compared as lowercase hex. The inputs are
 * chosen by length, because padding and key handling change at the 64-byte block.
 */
#include "platform/foundation/SHA1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // The unsigned type keeps the shift from going negative for bytes above 127; 0xa9 gives "a9".
  for (unsigned char byte : bytes) text += {kDigits[byte >> 4], kDigits[byte & 15]};
  return text;
}

// Digests from Python's hashlib; around the block size the padding takes one last block or two.
TEST(SHA1, DigestsOfShortTextsAndLengthsAroundTheBlockSize) {
  EXPECT_EQ(hex(sha1Digest("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(sha1Digest("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  struct Case {
    size_t length;
    const char* digest;
  };
  // Padding adds at least 9 bytes: 55 + 9 fills one block exactly, while 56 needs a second.
  // Likewise 119 fills two blocks and 120 needs a third.
  const Case cases[] = {
      {55, "ddf57317ef34bfee3b6df83d359098930eb278bc"},  {56, "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},
      {63, "c55856749bef509bdfe6bfebfc7bf4e793e82132"},  {64, "bede92be29c3874e1b54ddc77988d606fc857a8e"},
      {65, "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},  {119, "504e27376a6e0f0dba8295b85cb25dc4dfa17d23"},
      {120, "82134b02fb3f702491be9bed581eeab59334acb2"}, {1000, "4231a8a50a10fa9758db8ec71fdef855b751048a"},
  };
  for (const Case& c : cases) {
    std::string bytes(c.length, '\0');
    // The digests above belong to this pattern: 3, 10, 17 and so on, wrapping from 255 at index 36
    // to 6 at index 37.
    for (size_t i = 0; i < c.length; ++i) bytes[i] = char((i * 7 + 3) % 256);
    EXPECT_EQ(hex(sha1Digest(bytes)), c.digest) << c.length;
  }
}

// RFC 2202's cases, a key of exactly one block and empty key and message (Python's hmac).
TEST(SHA1, HMACWithKeysShorterThanLongerThanAndOfOneBlock) {
  struct Case {
    std::string key;
    std::string message;
    const char* digest;
  };
  // HMAC hashes a key longer than a block first, as with the 80 bytes here; the 64-byte key is
  // used as it is, and shorter ones are filled up with zeros.
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(64, '\xaa'), "exactly one block of key", "839d3f2e2be5f44414a97eb3c2e057e0fbce044d"},
      {"", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(hmacSHA1(c.key, c.message)), c.digest) << c.message;
}

}  // namespace
