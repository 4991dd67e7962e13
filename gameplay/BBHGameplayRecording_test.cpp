#include "gameplay/BBHGameplayRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"

namespace {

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

std::string classEntry(const std::string& name, const std::string& super = "NSObject") {
  return "<dict><key>$classname</key><string>" + name + "</string><key>$classes</key><array><string>" + name +
         "</string><string>" + super + "</string></array></dict>";
}

std::string recordingObject(int eventsUid, int classUid) {
  return "<dict><key>$class</key>" + uid(classUid) + "<key>bestStreak</key><integer>3</integer>" +
         "<key>hitPercentage</key><real>0.5</real><key>scoreEvents</key>" + uid(eventsUid) + "</dict>";
}

TEST(BBHGameplayRecordingTest, ARecordingReadsBackTheSameInBothForms) {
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

TEST(BBHGameplayRecordingTest, AnEmptyRecordingHasFinalScoreZero) {
  EXPECT_EQ(BBHGameplayRecording::recording()->finalScore(), 0);
  EXPECT_EQ(BBHGameplayRecording::recordingFromArchive(nullptr)->scoreEvents()->count(), 0u);
}

TEST(BBHGameplayRecordingTest, HostileRecordingsAreRefusedAndReplayEmpty) {
  auto withForeignObject = recordingOf({{10, 1.0}}, 1, 0.5f);
  withForeignObject->scoreEvents()->addObject(makeRef<NSMutableDictionary>());
  auto withNaNTime = recordingOf({{10, 1.0}, {20, std::numeric_limits<double>::quiet_NaN()}}, 1, 0.5f);
  auto withInfiniteTime = recordingOf({{10, std::numeric_limits<double>::infinity()}}, 1, 0.5f);
  auto tooMany = makeRef<BBHGameplayRecording>();
  auto shared = BBHScoreEvent::scoreEventWithScoreGameTime(1, 1.0);
  for (NSUInteger i = 0; i <= BBHGameplayRecording::kMaximumScoreEvents; ++i) tooMany->scoreEvents()->addObject(shared);
  // The events array holds itself: our archiver never writes a cycle, another could.
  std::string cycle = recordingObject(2, 4) + "<dict><key>$class</key>" + uid(3) + "<key>NS.objects</key><array>" +
                      uid(2) + "</array></dict>" + classEntry("NSArray") + classEntry("BBHGameplayRecording");
  std::string foreignRoot = "<dict><key>$class</key>" + uid(2) + "<key>NS.string</key><string>x</string></dict>" +
                            classEntry("NSString");
  struct Case {
    const char* name;
    Ref<NSData> data;
  } cases[] = {
      {"a dictionary among the events", withForeignObject->archivedData()},
      {"a NaN time", withNaNTime->archivedData()},
      {"an infinite time", withInfiniteTime->archivedData()},
      {"more events than a song makes", tooMany->archivedData()},
      {"an array holding itself", dataOf(xmlArchive(cycle))},
      {"a string as the root", dataOf(xmlArchive(foreignRoot))},
      {"bytes that are no archive", dataOf("not an archive")},
  };
  for (const Case& c : cases) {
    NSLogCapture logs;
    ASSERT_TRUE(c.data) << c.name;
    Ref<BBHGameplayRecording> recording = BBHGameplayRecording::recordingFromArchive(c.data);
    ASSERT_TRUE(recording) << c.name;
    EXPECT_EQ(recording->scoreEvents()->count(), 0u) << c.name;
    EXPECT_EQ(recording->finalScore(), 0) << c.name;
    EXPECT_TRUE(logs.contains("refused")) << c.name;
  }
}

}  // namespace
