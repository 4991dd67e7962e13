/*
 * Checks the encoder and the decoder against tables of cases. Encoded text is compared with a
 * known result where the table has one, searched for line breaks and decoded again, so the two
 * directions check each other. Decoding is also tried alone, on text it must accept and text it
 * must refuse.
 */
#include "net/Networking/Backend/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/NSData.h"

namespace {

// Turns nil into nullopt, so a refusal stays distinct from empty data, which comes back as an
// empty string.
std::optional<std::string> decoded(std::string_view text) {
  Ref<NSData> data = dataWithBase64EncodedString(text);
  if (!data) return std::nullopt;
  return std::string(static_cast<const char*>(data->bytes()), data->length());
}

}  // namespace

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
               {std::string("\xfb\xff\xbf", 3), "+/+/"}, {std::string(60, 'x'), nullptr},
               {std::string(10000, 'x'), nullptr}};  // longer than one piece of the encoder
  for (const Case& each : cases) {
    NSData data(std::vector<uint8_t>(each.bytes.begin(), each.bytes.end()));
    std::string text = base64Encoding(data);
    // A null text marks a case without a written-out result, which only the line-break search and
    // the round trip check.
    if (each.text) {
      EXPECT_EQ(text, each.text);
    }
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(decoded(text), each.bytes);
  }
}

TEST(Base64, DecodingSkipsSpaceAndPaddingAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},
      {"Zm9v", std::string("foo")},
      {"Zm 9v\r\n\tYg", std::string("foob")},
      {"Zg", std::string("f")},
      {"Z=g=", std::string("f")},
      {"====", std::string()},
      {"Zm9vY", std::nullopt},  // a last group of one character
      {"Zm9v*", std::nullopt},
      {"Zm9v-_", std::nullopt},  // the URL alphabet is not this one
      {"Zm\x80v", std::nullopt},
  };
  for (const Case& each : cases) EXPECT_EQ(decoded(each.text), each.bytes) << each.text;
}
