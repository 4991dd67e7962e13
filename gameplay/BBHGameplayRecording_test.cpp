/*
 * Checks that recordings survive a trip through the keyed archive, that archives laid out by hand
 * decode, and that malformed or out-of-range ones come back empty with a log message. The inputs
 * come from the real archiver, from XML text assembled by small string helpers, and from a binary
 * property list put together object by object in BinaryObjects. Both hand-made forms refer to
 * objects by position, so the order in which pieces are appended has to agree with the UIDs
 * written into them.
 */
#include "gameplay/BBHGameplayRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/testing/BinaryPropertyList.h"

namespace {

// Pairs are score and game time, added in the given order, so the last pair decides finalScore.
Ref<BBHGameplayRecording> recordingOf(std::initializer_list<std::pair<int32_t, double>> events, int32_t bestStreak,
                                      float hitPercentage) {
  auto array = makeRef<NSMutableArray>();
  for (auto [score, time] : events) array->addObject(BBHScoreEvent::scoreEventWithScoreGameTime(score, time));
  return makeRef<BBHGameplayRecording>(array.get(), bestStreak, hitPercentage);
}

Ref<NSData> dataOf(const std::string& text) {
  return NSData::dataWithBytes(text.data(), text.size());
}

// A keyed archive as another writer might lay it out, with "$objects" given as XML.
std::string xmlArchive(const std::string& objects) {
  // The leading "$null" takes index 0, so the first object passed in is UID 1, which "$top" names
  // as the root; callers number their objects from there.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>$archiver</key><string>NSKeyedArchiver</string>
<key>$version</key><integer>100000</integer>
<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
<key>$objects</key><array><string>$null</string>)" +
         objects + "</array></dict></plist>";
}

std::string uid(int n) { return "<dict><key>CF$UID</key><integer>" + std::to_string(n) + "</integer></dict>"; }

// "$classes" lists the class and then its superclass, so NSMutableArray has to be given NSArray as
// super.
std::string classEntry(const std::string& name, const std::string& super = "NSObject") {
  return "<dict><key>$classname</key><string>" + name + "</string><key>$classes</key><array><string>" + name +
         "</string><string>" + super + "</string></array></dict>";
}

std::string recordingObject(int eventsUid, int classUid) {
  return "<dict><key>$class</key>" + uid(classUid) + "<key>bestStreak</key><integer>3</integer>" +
         "<key>hitPercentage</key><real>0.5</real><key>scoreEvents</key>" + uid(eventsUid) + "</dict>";
}

// The objects of a binary property list with one-byte references, added leaves first.
class BinaryObjects {
 public:
  // Returns the object's index, which containers added later store as their reference; an index
  // must stay below 256 to fit the one byte.
  size_t add(std::string encoded) {
    objects.push_back(std::move(encoded));
    return objects.size() - 1;
  }
  size_t string(const std::string& text) {
    // The low half of the marker holds lengths up to 14; longer text needs 0x5F, then a one-byte
    // integer marker and the length. "$null" starts with 0x55, while the 15 letters of
    // "NSKeyedArchiver" already take 0x5F 0x10 0x0F.
    return add(text.size() < 15 ? char(0x50 | text.size()) + text : std::string("\x5F\x10", 2) + char(text.size()) + text);
  }
  // Holds a position in "$objects", not an index into this list.
  size_t uid(uint8_t n) { return add(std::string("\x80", 1) + char(n)); }
  // Two-byte integers are big-endian: 7 becomes 10 07 and 300 becomes 11 01 2C.
  size_t integer(uint16_t n) {
    return add(n < 256 ? std::string{'\x10', char(n)} : std::string{'\x11', char(n >> 8), char(n & 0xFF)});
  }
  // Appends the value's bytes from last to first, giving the format's big-endian order from a
  // little-endian host. 0.625f is 3F200000, so it becomes 22 3F 20 00 00; a double takes marker
  // 0x23 and eight bytes.
  template <class Real>
  size_t real(Real value) {
    uint8_t bytes[sizeof(Real)];
    std::memcpy(bytes, &value, sizeof(Real));
    std::string encoded(1, sizeof(Real) == 4 ? '\x22' : '\x23');
    for (size_t i = sizeof(Real); i > 0; --i) encoded += char(bytes[i - 1]);
    return add(encoded);
  }
  // The count sits in the marker's low four bits, where 15 would announce a separate length, so at
  // most 14 items fit.
  size_t array(const std::vector<size_t>& items) {
    std::string encoded(1, char(0xA0 | items.size()));
    for (size_t item : items) encoded += char(item);
    return add(encoded);
  }
  // Key references come first as one block, then the value references in the same order. The
  // values must already be in the list; the key strings are added here, ahead of the dictionary.
  size_t dictionary(const std::vector<std::pair<std::string, size_t>>& entries) {
    std::vector<size_t> keys;
    for (const auto& entry : entries) keys.push_back(string(entry.first));
    std::string encoded(1, char(0xD0 | entries.size()));
    for (size_t key : keys) encoded += char(key);
    for (const auto& entry : entries) encoded += char(entry.second);
    return add(encoded);
  }
  size_t classEntry(const std::vector<std::string>& chain) {
    std::vector<size_t> names;
    for (const auto& name : chain) names.push_back(string(name));
    return dictionary({{"$classname", string(chain[0])}, {"$classes", array(names)}});
  }

  std::vector<std::string> objects;
};

TEST(BBHGameplayRecordingTest, ARecordingReadsBackTheSameInBothForms) {
  // 1/3 and 61.1 have no exact binary form, so a writer that rounds its decimals too far would
  // fail the bitwise check; 0.8125 is exact as a float. The score falls from 150 to 120 on the
  // way, as a timeline may.
  Ref<BBHGameplayRecording> original = recordingOf({{150, 1.0 / 3.0}, {120, 2.718281828459045}, {270, 61.1}}, 17, 0.8125f);
  for (NSPropertyListFormat format : {NSPropertyListBinaryFormat_v1_0, NSPropertyListXMLFormat_v1_0}) {
    Ref<BBHGameplayRecording> copy = BBHGameplayRecording::recordingFromArchive(
        NSKeyedArchiver::archivedDataWithRootObject(original, nullptr, format));
    ASSERT_EQ(copy->scoreEvents()->count(), 3u) << format;
    for (NSUInteger i = 0; i < 3; ++i) {
      auto expected = castRef<BBHScoreEvent>(original->scoreEvents()->objectAtIndex(i));
      auto event = castRef<BBHScoreEvent>(copy->scoreEvents()->objectAtIndex(i));
      ASSERT_TRUE(event);
      EXPECT_EQ(event->score(), expected->score());
      EXPECT_EQ(event->gameTime(), expected->gameTime());  // bit for bit
    }
    EXPECT_EQ(copy->bestStreak(), 17);
    EXPECT_EQ(copy->hitPercentage(), 0.8125f);
    EXPECT_EQ(copy->finalScore(), 270);
  }
}

TEST(BBHGameplayRecordingTest, AnArchiveFromAnotherWriterDecodes) {
  // UIDs by position: 1 recording, 2 events array, 3 event, 4 array class, 5 recording class, 6
  // event class.
  std::string objects = recordingObject(2, 5) + "<dict><key>$class</key>" + uid(4) + "<key>NS.objects</key><array>" +
                        uid(3) + "</array></dict>" +
                        "<dict><key>$class</key>" + uid(6) + "<key>score</key><integer>42</integer>" +
                        "<key>gameTime</key><real>12.5</real></dict>" + classEntry("NSMutableArray", "NSArray") +
                        classEntry("BBHGameplayRecording") + classEntry("BBHScoreEvent");
  Ref<BBHGameplayRecording> recording = BBHGameplayRecording::recordingFromArchive(dataOf(xmlArchive(objects)));
  ASSERT_EQ(recording->scoreEvents()->count(), 1u);
  EXPECT_EQ(recording->finalScore(), 42);
  EXPECT_EQ(castRef<BBHScoreEvent>(recording->scoreEvents()->objectAtIndex(0))->gameTime(), 12.5);
  EXPECT_EQ(recording->bestStreak(), 3);
}

// The binary form as the platform's own archiver lays it out: the hit fraction a 4-byte real,
// integers as narrow as they fit, the events in a mutable array.
TEST(BBHGameplayRecordingTest, AHandBuiltBinaryArchiveDecodes) {
  // Two numberings meet here: plist.uid(4) points at the fifth entry of archived, the recording's
  // class, whereas the numbers stored in archived are indexes into plist.objects. Braced lists
  // evaluate left to right, so leaves are added before what holds them.
  BinaryObjects plist;
  // "$objects": $null, the recording, its events, one event, then the three classes.
  const std::vector<size_t> archived = {
      plist.string("$null"),
      plist.dictionary({{"$class", plist.uid(4)},
                        {"bestStreak", plist.integer(7)},
                        {"hitPercentage", plist.real(0.625f)},
                        {"scoreEvents", plist.uid(2)}}),
      plist.dictionary({{"$class", plist.uid(5)}, {"NS.objects", plist.array({plist.uid(3)})}}),
      plist.dictionary({{"$class", plist.uid(6)}, {"score", plist.integer(300)}, {"gameTime", plist.real(12.75)}}),
      plist.classEntry({"BBHGameplayRecording", "NSObject"}),
      plist.classEntry({"NSMutableArray", "NSArray", "NSObject"}),
      plist.classEntry({"BBHScoreEvent", "NSObject"}),
  };
  // Added last, so its references point backwards. The version's bytes are a four-byte integer,
  // 0x000186A0 = 100000, the same as in the XML form.
  const size_t top = plist.dictionary({{"$archiver", plist.string("NSKeyedArchiver")},
                                       {"$objects", plist.array(archived)},
                                       {"$top", plist.dictionary({{"root", plist.uid(1)}})},
                                       {"$version", plist.add(std::string("\x12\x00\x01\x86\xA0", 5))}});
  Ref<BBHGameplayRecording> recording =
      BBHGameplayRecording::recordingFromArchive(dataOf(binaryPlist(plist.objects, top)));
  ASSERT_EQ(recording->scoreEvents()->count(), 1u);
  const auto event = castRef<BBHScoreEvent>(recording->scoreEvents()->objectAtIndex(0));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->score(), 300);
  EXPECT_EQ(event->gameTime(), 12.75);
  EXPECT_EQ(recording->bestStreak(), 7);
  EXPECT_EQ(recording->hitPercentage(), 0.625f);
}

TEST(BBHGameplayRecordingTest, AnEmptyRecordingHasFinalScoreZero) {
  EXPECT_EQ(BBHGameplayRecording::recording()->finalScore(), 0);
  EXPECT_EQ(BBHGameplayRecording::recordingFromArchive(nullptr)->scoreEvents()->count(), 0u);
}

TEST(BBHGameplayRecordingTest, HostileRecordingsAreRefusedAndReplayEmpty) {
  auto withForeignObject = recordingOf({{10, 1.0}}, 1, 0.5f);
  // The archiver accepts the dictionary; reading refuses it, as it is not among the permitted
  // classes.
  withForeignObject->scoreEvents()->addObject(makeRef<NSMutableDictionary>());
  auto withNaNTime = recordingOf({{10, 1.0}, {20, std::numeric_limits<double>::quiet_NaN()}}, 1, 0.5f);
  auto withInfiniteTime = recordingOf({{10, std::numeric_limits<double>::infinity()}}, 1, 0.5f);
  auto withNaNHits = recordingOf({{10, 1.0}}, 1, std::numeric_limits<float>::quiet_NaN());
  auto withTooManyHits = recordingOf({{10, 1.0}}, 1, 1.5f);
  auto withNegativeStreak = recordingOf({{10, 1.0}}, -3, 0.5f);
  auto tooMany = makeRef<BBHGameplayRecording>();
  auto shared = BBHScoreEvent::scoreEventWithScoreGameTime(1, 1.0);
  // Runs 100,001 times, one past the limit. Repeating one event keeps the archive small, since a
  // keyed archive stores an object once and refers to it again.
  for (NSUInteger i = 0; i <= BBHGameplayRecording::kMaximumScoreEvents; ++i) tooMany->scoreEvents()->addObject(shared);
  // The events array holds itself: our archiver never writes a cycle, another could.
  std::string cycle = recordingObject(2, 4) + "<dict><key>$class</key>" + uid(3) + "<key>NS.objects</key><array>" +
                      uid(2) + "</array></dict>" + classEntry("NSArray") + classEntry("BBHGameplayRecording");
  // A well-formed archive of the wrong thing: UID 1 is a string and UID 2 its class.
  std::string foreignRoot = "<dict><key>$class</key>" + uid(2) + "<key>NS.string</key><string>x</string></dict>" +
                            classEntry("NSString");
  struct Case {
    const char* name;
    Ref<NSData> data;
  } cases[] = {
      {"a dictionary among the events", withForeignObject->archivedData()},
      {"a NaN time", withNaNTime->archivedData()},
      {"an infinite time", withInfiniteTime->archivedData()},
      {"a NaN hit fraction", withNaNHits->archivedData()},
      {"a hit fraction above one", withTooManyHits->archivedData()},
      {"a negative best streak", withNegativeStreak->archivedData()},
      {"more events than a song makes", tooMany->archivedData()},
      {"an array holding itself", dataOf(xmlArchive(cycle))},
      {"a string as the root", dataOf(xmlArchive(foreignRoot))},
      {"bytes that are no archive", dataOf("not an archive")},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so an earlier refusal cannot satisfy the check below.
    NSLogCapture logs;
    // Null data would also give an empty recording, so an archive that failed to encode must stop
    // the test here.
    ASSERT_TRUE(c.data) << c.name;
    Ref<BBHGameplayRecording> recording = BBHGameplayRecording::recordingFromArchive(c.data);
    ASSERT_TRUE(recording) << c.name;
    EXPECT_EQ(recording->scoreEvents()->count(), 0u) << c.name;
    EXPECT_EQ(recording->finalScore(), 0) << c.name;
    EXPECT_TRUE(logs.contains("refused")) << c.name;
  }
}

}  // namespace
