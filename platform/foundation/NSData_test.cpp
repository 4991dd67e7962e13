/*
 * Covers the byte containers together with NSNull and NSError, mostly through their descriptions,
 * where a wrong byte or fallback text shows at once.
 */
#include "platform/foundation/NSData.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"

namespace {

TEST(NSDataTest, BytesGrowAndDescribeInGroupsOfFour) {
  auto data = NSMutableData::data();
  const uint8_t bytes[] = {1, 2, 0xAB, 4, 5};
  data->appendBytes(bytes, sizeof bytes);
  EXPECT_EQ(data->description(), "<0102ab04 05>");
  // Growing from 5 to 7 bytes appends zeros, seen as the last two pairs below.
  data->setLength(7);
  EXPECT_EQ(data->description(), "<0102ab04 050000>");
  // The range asks for 100 bytes but only 5 follow offset 2. The groups of four are counted from
  // the new start.
  EXPECT_EQ(data->subdataWithRange(NSMakeRange(2, 100))->description(), "<ab040500 00>");
  EXPECT_TRUE(NSData::dataWithBytes(bytes, 5)->isEqual(data->subdataWithRange(NSMakeRange(0, 5)).get()));
  id frozen = data->copy();
  // Emptying the original shows that the copy has its own bytes: it keeps all 7.
  data->setLength(0);
  EXPECT_EQ(castRef<NSData>(frozen)->length(), 7u);
}

TEST(NSNullTest, IsOneInstance) {
  EXPECT_EQ(NSNull::null().get(), NSNull::null().get());
  EXPECT_EQ(NSNull::null()->description(), "<null>");
}

TEST(NSErrorTest, DescribesItselfFromItsUserInfo) {
  // With no user info, the description is put together from the domain and code, and userInfo() is
  // an empty dictionary rather than nil.
  auto plain = NSError::errorWithDomainCodeUserInfo("BBHDomain", 4, nullptr);
  EXPECT_EQ(plain->localizedDescription()->utf8(), "The operation couldn\u2019t be completed. (BBHDomain error 4.)");
  EXPECT_EQ(plain->userInfo()->count(), 0u);
  auto told = NSError::errorWithDomainCodeUserInfo(
      "BBHDomain", -1, NSDictionary::dictionaryWithEntries({{NSLocalizedDescriptionKey, "No network"}}));
  EXPECT_EQ(told->localizedDescription()->utf8(), "No network");
  EXPECT_EQ(told->code(), -1);
  // The domains match, but codes -1 and 4 differ.
  EXPECT_FALSE(told->isEqual(plain.get()));
}

}  // namespace
