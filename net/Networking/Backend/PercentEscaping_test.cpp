/*
 * Runs each text through both escapers and compares the results with written-out ones, covering
 * kept punctuation, reserved characters, controls, multi-byte UTF-8 and empty text.
 */
#include "net/Networking/Backend/PercentEscaping.h"

#include <gtest/gtest.h>

TEST(PercentEscaping, EachFormKeepsOnlyItsCharacters) {
  struct Case {
    const char* text;
    const char* url;
    const char* parameter;
  } cases[] = {
      {"AZaz09", "AZaz09", "AZaz09"},
      {"-._~", "-._~", "-._~"},
      {"!$'()*,;@", "!$'()*,;@", "%21%24%27%28%29%2A%2C%3B%40"},
      {":/=?&+", "%3A%2F%3D%3F%26%2B", "%3A%2F%3D%3F%26%2B"},
      {" %#\"<>[]\\^`{|}", "%20%25%23%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D", "%20%25%23%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
      {"\x01\x7f", "%01%7F", "%01%7F"},
      {"é€", "%C3%A9%E2%82%AC", "%C3%A9%E2%82%AC"},
      {"", "", ""},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(encodedURLString(each.text), each.url) << each.text;
    EXPECT_EQ(encodedURLParameterString(each.text), each.parameter) << each.text;
  }
}

TEST(PercentEscaping, EscapingTwiceEscapesThePercentSigns) {
  // The inner call turns "+" into "%2B"; the outer one then turns that "%" into "%25", giving
  // "%252B".
  EXPECT_EQ(encodedURLString(encodedURLParameterString("a+b")), "a%252Bb");
}
