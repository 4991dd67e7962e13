/*
 * Runs a table of reply objects through the three readers and checks the object, the error flag
 * and the description for each. The rows go from an accepted dictionary, through missing or
 * wrongly typed content, to errors whose nested reason is usable, empty, not text or out of reach.
 */
#include "gameplay/BBHLiveNotifications.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSString.h"

namespace {

Ref<NSError> liveError(const Ref<NSDictionary>& reply) {
  return NSError::errorWithDomainCodeUserInfo(kBBHLiveResponseErrorDomain, kBBHLiveResponseErrorCode, reply);
}

TEST(BBHLiveNotifications, OnlyADictionaryIsAnAnswerAndOnlyAReasonTextDescribesAnError) {
  // The sentence is written out here, so a change to the constant makes the test fail.
  const std::string fallback = "Could not contact the Vornell Live server.";
  struct Case {
    const char* label;
    id object;
    bool isError;
    std::string description;
  };
  // The flag and the description are independent: the first row is no error, yet it is described
  // by the fallback because it is no NSError.
  const Case cases[] = {
      {"content", NSDictionary::dictionaryWithEntries({{"rooms", NSArray::array()}}), false, fallback},
      {"no content", nullptr, true, fallback},
      {"text content", "ok"_ns, true, fallback},
      {"list content", NSArray::array(), true, fallback},
      {"reason", liveError(NSDictionary::dictionaryWithEntries(
                     {{"status", NSDictionary::dictionaryWithEntries({{"code", 3}, {"reason", "Room is full"}})}})),
       true, "Room is full"},
      {"empty reason", liveError(NSDictionary::dictionaryWithEntries(
                           {{"status", NSDictionary::dictionaryWithEntries({{"reason", ""}})}})),
       true, fallback},
      {"reason not text", liveError(NSDictionary::dictionaryWithEntries(
                              {{"status", NSDictionary::dictionaryWithEntries({{"reason", 7}})}})),
       true, fallback},
      {"status not a dictionary", liveError(NSDictionary::dictionaryWithEntries({{"status", "bad"}})), true, fallback},
      {"no reply", liveError(nullptr), true, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Ref<NSNotification> notification =
        NSNotification::notificationWithNameObject(kVorLiveNotificationDidLogin, c.object);
    // Compared by address, as the reader must hand back the very object that was posted.
    EXPECT_EQ(BBHLiveNotificationResponse(notification.get()).get(), c.object.get());
    EXPECT_EQ(BBHLiveNotificationIsAnError(notification.get()), c.isError);
    EXPECT_EQ(textOf(BBHLiveGetErrorDescription(c.object)), c.description);
  }
}

}  // namespace
