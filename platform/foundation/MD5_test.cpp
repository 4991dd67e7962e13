#include "platform/foundation/MD5.h"

#include <gtest/gtest.h>

TEST(MD5, DigestsAreLowerCaseHexOfTheBytes) {
  struct Case {
    std::string bytes;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string("\0\xff", 2), "d07d34efac6328007ad67c7e0a985e00"},
  };
  for (const Case& c : cases) EXPECT_EQ(md5Hex(c.bytes), c.digest) << c.bytes;
}
