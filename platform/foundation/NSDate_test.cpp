/*
 * Checks date arithmetic with fixed moments, then the link to the clock, first the real one and
 * then a virtual one that moves only on request. The last test covers NSUUID, its text form and
 * the parsing of that text.
 */
#include "platform/foundation/NSDate.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

TEST(NSDateTest, CountsFromTheReferenceDate) {
  auto reference = NSDate::dateWithTimeIntervalSinceReferenceDate(0);
  EXPECT_EQ(reference->description(), "2001-01-01 00:00:00 +0000");
  // 31 years with 8 leap days make 11323 days of 86400 seconds.
  EXPECT_EQ(reference->timeIntervalSince1970(), 978307200.0);
  auto unix = NSDate::dateWithTimeIntervalSince1970(0);
  EXPECT_EQ(unix->timeIntervalSinceReferenceDate(), -978307200.0);
  EXPECT_EQ(unix->description(), "1970-01-01 00:00:00 +0000");
  // 90061.5 is one day, one hour, one minute and 1.5 seconds; the description drops the half
  // second.
  auto later = reference->dateByAddingTimeInterval(90061.5);
  EXPECT_EQ(later->description(), "2001-01-02 01:01:01 +0000");
  EXPECT_EQ(later->timeIntervalSinceDate(reference.get()), 90061.5);
  EXPECT_EQ(reference->compare(later.get()), NSOrderedAscending);
  EXPECT_EQ(reference->laterDate(later).get(), later.get());
  EXPECT_EQ(reference->earlierDate(later).get(), reference.get());
  EXPECT_TRUE(reference->isEqual(NSDate::dateWithTimeIntervalSince1970(978307200).get()));
}

TEST(NSDateTest, NowComesFromTheCurrentTime) {
  NSTimeInterval before = currentTimeIntervalSinceReferenceDate();
  auto now = NSDate::date();
  NSTimeInterval after = currentTimeIntervalSinceReferenceDate();
  // The real clock can't be predicted, so the date is held between a reading before it and one
  // after.
  EXPECT_GE(now->timeIntervalSinceReferenceDate(), before);
  EXPECT_LE(now->timeIntervalSinceReferenceDate(), after);
  EXPECT_GT(before, 7.0e8);  // after 2023
  // The clock is read once to make the date and again to measure it, so a little under 60 is
  // expected.
  EXPECT_NEAR(NSDate::dateWithTimeIntervalSinceNow(60)->timeIntervalSinceNow(), 60, 1);
  EXPECT_EQ(NSDate::distantFuture()->compare(now.get()), NSOrderedDescending);
}

TEST(NSDateTest, NowFollowsVirtualTime) {
  // Must be in place before the first reading, so that both readings come from virtual time and
  // differ by exactly 90.
  VirtualTimeScope time;
  const NSTimeInterval start = NSDate::date()->timeIntervalSinceReferenceDate();
  time.runFor(90);
  EXPECT_EQ(NSDate::date()->timeIntervalSinceReferenceDate() - start, 90.0);
}

TEST(NSUUIDTest, RandomVersionFourAndRoundTrips) {
  auto uuid = NSUUID::UUID();
  std::string text = uuid->UUIDString()->utf8();
  ASSERT_EQ(text.size(), 36u);
  // In the 8-4-4-4-12 layout, index 14 starts the third group and holds the version; index 19
  // starts the fourth and holds the variant, whose top bits 10 allow only 8, 9, A or B.
  EXPECT_EQ(text[14], '4');
  EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
  EXPECT_TRUE(NSUUID::UUIDWithUUIDString(text)->isEqual(uuid.get()));
  EXPECT_FALSE(uuid->isEqual(NSUUID::UUID().get()));
  auto lower = NSUUID::UUIDWithUUIDString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->UUIDString()->utf8(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // Still 36 characters long, so the length alone can't reject it: the first hyphen is missing and
  // a digit is added at the end.
  EXPECT_FALSE(NSUUID::UUIDWithUUIDString("e621e1f8c36c-495a-93fc-0c247a3e6e5f0"));
  EXPECT_FALSE(NSUUID::UUIDWithUUIDString("g621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
}

}  // namespace
