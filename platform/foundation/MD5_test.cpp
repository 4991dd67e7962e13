/*
 * Checks md5Hex against fixed digests, first for short texts and raw bytes, then for lengths where
 * the padding changes the number of blocks.
 */
#include "platform/foundation/MD5.h"

#include <gtest/gtest.h>

#include <string>

TEST(MD5, DigestsAreLowerCaseHexOfTheBytes) {
  struct Case {
    std::string bytes;
    const char* digest;
  };
  // The last case states its length, since its leading zero byte would otherwise end the text and
  // leave nothing to hash.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string("\0\xff", 2), "d07d34efac6328007ad67c7e0a985e00"},
  };
  for (const Case& c : cases) EXPECT_EQ(md5Hex(c.bytes), c.digest) << c.bytes;
}

// Around the block size, where the padding takes one last block or two.
TEST(MD5, LengthsAroundTheBlockSize) {
  struct Case {
    size_t length;
    const char* digest;
  };
  // Padding takes at least nine bytes, so 55 bytes fill one 64-byte block exactly and 56 need a
  // second; 119 and 120 repeat this one block later.
  const Case cases[] = {
      {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
      {63, "a62f6d59e837867693f042f5b8f5a236"},  {64, "7160b8fb5e9e4023d549c3971fbaeead"},
      {65, "70bd662e7aefbda85a0f7244167b7897"},  {119, "e84905d4214f4d1ca56c2cdcc152b143"},
      {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"}, {1000, "10046f077f2082ac19676b8079f1cb1a"},
  };
  for (const Case& c : cases) {
    std::string bytes(c.length, '\0');
    for (size_t i = 0; i < c.length; ++i) bytes[i] = char((i * 7 + 3) % 256);
    EXPECT_EQ(md5Hex(bytes), c.digest) << c.length;
  }
}
