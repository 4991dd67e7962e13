/*
 * Checks list lengths and look-ups over well-formed, odd and missing containers, then the number
 * and flag helpers.
 */
#include "platform/foundation/SettingsList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

TEST(SettingsList, ReadsArraysAndZeroBasedTables) {
  const auto table = [](double last) {
    // The table holds entries 0 and 1 whatever last says, so a case can claim more or fewer than
    // there are.
    return NSDictionary::dictionaryWithEntries({{0, "a"}, {1, "b"}, {"n", NSNumber::numberWithDouble(last)}});
  };
  struct Case {
    const char* name;
    id value;
    NSUInteger count;
    const char* second;  // the entry at index 1, or nullptr for nil
  };
  // In the one-entry case key 1 exists, yet n = 0 makes the count 1 and hides it. Infinity
  // saturates to the largest NSUInteger and is not incremented, so index 1 is still found.
  const Case cases[] = {
      {"array", NSArray::arrayWithObjects({"a", "b", "c"}), 3, "b"},
      {"table", table(1), 2, "b"},
      {"table claiming more than it holds", table(4), 5, "b"},
      {"table with one entry", table(0), 1, nullptr},
      {"table without n", NSDictionary::dictionaryWithEntries({{0, "a"}}), 0, nullptr},
      {"table with a negative n", table(-1), 0, nullptr},
      {"table with a huge n", table(std::numeric_limits<double>::infinity()), std::numeric_limits<NSUInteger>::max(), "b"},
      {"table with a NaN n", table(std::nan("")), 0, nullptr},
      {"string", NSString::stringWithUTF8String("ab"), 0, nullptr},
      {"nil", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsList list(c.value);
    EXPECT_EQ(list.count(), c.count);
    const id second = list.objectAtIndex(1);
    if (c.second) {
      ASSERT_TRUE(second);
      EXPECT_EQ(second->description(), c.second);
    } else {
      EXPECT_FALSE(second);
    }
    // The count itself is the first index past the end, and must give nil even for the largest
    // count.
    EXPECT_FALSE(list.objectAtIndex(c.count));
  }
}

TEST(SettingsList, NumbersAndFlagsOfSettings) {
  const auto settings = NSDictionary::dictionaryWithEntries(
      {{"level", 3}, {"live", NSNumber::numberWithBool(true)}, {"name", "Neon"}, {"off", NSNumber::numberWithBool(false)}});
  EXPECT_EQ(settingsNumber(settings.get(), "level")->intValue(), 3);
  // A string under the key counts as no number.
  EXPECT_FALSE(settingsNumber(settings.get(), "name"));
  EXPECT_FALSE(settingsNumber(nullptr, "level"));
  EXPECT_TRUE(settingsBool(settings.get(), "live"));
  EXPECT_FALSE(settingsBool(settings.get(), "off"));
  // A missing key reads the same as a stored false.
  EXPECT_FALSE(settingsBool(settings.get(), "missing"));
  EXPECT_FALSE(settingsBool(nullptr, "live"));
}
