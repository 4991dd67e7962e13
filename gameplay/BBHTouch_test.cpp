/*
 * Checks a touch by itself, with no manager: the values it starts with, its hold on the lock
 * owner, its description and its keyed archive. The archive tests go from a whole round trip to
 * the exact bytes of a position, and then to positions that must be refused. A round trip keeps
 * positions, taps and times, but neither the lock nor the identity of the finger.
 */
#include "gameplay/BBHTouch.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSString.h"

namespace {

// A pair brings the equality and the printing that the test macros use, so one check covers both
// coordinates.
std::pair<float, float> xy(vec2_s v) { return {v.x, v.y}; }

TEST(BBHTouchTest, NewTouchHasItsStartAsLastChangeAndNoOwner) {
  const auto finger = makeRef<UITouch>();
  // The two positions differ, so an exchange of the arguments would show.
  const auto touch = BBHTouch::touchWithPosLastPosTapsTimeStartedSystemTouch({10, 20}, {5, 6}, 2, 3.5, finger.get());
  EXPECT_EQ(xy(touch->pos()), std::make_pair(10.0f, 20.0f));
  EXPECT_EQ(xy(touch->lastPos()), std::make_pair(5.0f, 6.0f));
  EXPECT_EQ(touch->tapCount(), 2);
  EXPECT_EQ(touch->timeStarted(), 3.5);
  EXPECT_EQ(touch->timeLastModified(), 3.5);
  EXPECT_EQ(touch->systemTouch(), finger);
  EXPECT_FALSE(touch->isLocked());
}

TEST(BBHTouchTest, LockKeepsTheNewOwnerAndLetsThePreviousGo) {
  const auto touch = makeRef<BBHTouch>(vec2_s{0, 0}, 0.0);
  auto first = makeRef<NSObject>();
  // Weak, so that watching the first owner does not keep it alive.
  const Weak<NSObject> firstSeen(first);
  touch->lockToObject(first);
  // Drops the test's own reference, which leaves the touch as the sole holder.
  first = nullptr;
  EXPECT_TRUE(firstSeen.lock()) << "the touch owns its lock owner";
  const auto second = makeRef<NSObject>();
  touch->lockToObject(second);
  EXPECT_FALSE(firstSeen.lock());
  EXPECT_EQ(touch->lockedObject(), second);
  EXPECT_TRUE(touch->isLocked());
}

TEST(BBHTouchTest, DescriptionNamesEveryField) {
  // These numbers are all exact in binary, so the six printed decimals involve no rounding.
  const auto touch = BBHTouch::touchWithPosLastPosTapsTimeStartedSystemTouch({1.5f, 2}, {3, 4.25f}, 2, 0.5, nullptr);
  touch->setTimeLastModified(0.75);
  EXPECT_EQ(touch->description(),
            "<BBHTouch: pos = (1.500000,2.000000), lastPos = (3.000000,4.250000), timeStarted = 0.500000, "
            "timeLastModified = 0.750000, tapCount = 2>");
}

TEST(BBHTouchTest, ArchiveRoundTripKeepsTheFieldsAndGivesAFingerOfItsOwn) {
  const auto finger = makeRef<UITouch>();
  // 0.001 and 1/3 have no exact binary form, so a format that wrote too few digits would change
  // them. No field is left at its default, so one that was not archived would show as well.
  const auto original =
      BBHTouch::touchWithPosLastPosTapsTimeStartedSystemTouch({12.25f, -7.5f}, {1e-3f, 480}, 3, 1.0 / 3.0, finger.get());
  original->setTimeLastModified(2.718281828459045);
  // Locked on purpose: the unlocked copy below then shows that the lock is not archived.
  original->lockToObject(makeRef<NSObject>());
  for (NSPropertyListFormat format : {NSPropertyListBinaryFormat_v1_0, NSPropertyListXMLFormat_v1_0}) {
    const auto copy = castRef<BBHTouch>(NSKeyedUnarchiver::unarchiveObjectWithData(
        NSKeyedArchiver::archivedDataWithRootObject(original, nullptr, format)));
    ASSERT_TRUE(copy) << format;
    EXPECT_EQ(xy(copy->pos()), xy(original->pos())) << format;
    EXPECT_EQ(xy(copy->lastPos()), xy(original->lastPos())) << format;
    EXPECT_EQ(copy->tapCount(), 3) << format;
    EXPECT_EQ(copy->timeStarted(), 1.0 / 3.0) << format;  // bit for bit
    EXPECT_EQ(copy->timeLastModified(), 2.718281828459045) << format;
    EXPECT_FALSE(copy->isLocked()) << format;
    // The finger is still there because the decoded touch also holds it strongly; the weak
    // reference alone would be nil by now.
    ASSERT_TRUE(copy->systemTouch()) << format;
    EXPECT_NE(copy->systemTouch(), finger) << format;
    EXPECT_FALSE(copy->hasSameSystemTouchAs(*original)) << format;
  }
}

TEST(BBHTouchTest, PositionsAreTwoLittleEndianFloats) {
  const auto touch = makeRef<BBHTouch>(vec2_s{1, 2}, 0.0);
  auto archiver = makeRef<NSKeyedArchiver>();
  // Encoding the touch straight into the archiver, not as a root object, puts its keys at the top
  // level, where the coder below can read "pos" directly.
  touch->encodeWithCoder(archiver.get());
  archiver->finishEncoding();
  const auto coder = NSKeyedUnarchiver::unarchiverForReadingWithData(archiver->encodedData());
  NSUInteger length = 0;
  const uint8_t* bytes = coder->decodeBytesForKeyReturnedLength("pos", &length);
  // Must stop the test on a wrong length, since the next line reads eight bytes from the pointer.
  ASSERT_EQ(length, 8u);
  // 1.0f is 0x3f800000 and 2.0f is 0x40000000, each stored lowest byte first, x before y.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0, 0, 0x80, 0x3f, 0, 0, 0, 0x40}));
}

// Hostile archives: positions of any length but 8, or of the wrong kind, refuse the touch.
TEST(BBHTouchTest, PositionsThatAreNotEightBytesAreRefused) {
  // The content is irrelevant, only the length counts; `eight` is the good partner, so a refusal
  // comes from the other position.
  const std::vector<uint8_t> four(4, 0), twelve(12, 0), eight(8, 0);
  struct Case {
    const char* name;
    // nullopt leaves the key out, while an empty vector writes the key with no bytes: two
    // different cases.
    std::optional<std::vector<uint8_t>> pos, lastPos;
    bool posAsString = false;
  } cases[] = {
      {"pos of 4 bytes", four, eight},
      {"lastPos of 12 bytes", eight, twelve},
      {"empty pos", std::vector<uint8_t>{}, eight},
      {"no pos", std::nullopt, eight},
      {"no lastPos", eight, std::nullopt},
      {"pos a string", std::nullopt, eight, true},
  };
  for (const Case& c : cases) {
    auto archiver = makeRef<NSKeyedArchiver>();
    if (c.pos) archiver->encodeBytesLengthForKey(c.pos->data(), c.pos->size(), "pos");
    // Eight characters long, so a check of the length alone would not tell it from a good
    // position.
    if (c.posAsString) archiver->encodeObjectForKey(NSString::stringWithUTF8String("12345678"), "pos");
    if (c.lastPos) archiver->encodeBytesLengthForKey(c.lastPos->data(), c.lastPos->size(), "lastPos");
    archiver->encodeDoubleForKey(1.0, "timeStarted");
    archiver->finishEncoding();
    const auto coder = NSKeyedUnarchiver::unarchiverForReadingWithData(archiver->encodedData());
    // The archive itself is well formed and must open; the refusal has to come from the touch's
    // own initWithCoder.
    ASSERT_TRUE(coder) << c.name;
    NSLogCapture quiet;
    EXPECT_FALSE(makeRef<BBHTouch>()->initWithCoder(coder.get())) << c.name;
  }
}

}  // namespace
