/*
 * Tests that a song's progress survives in its archive, and what happens when saving or loading
 * goes wrong. Songs are written as packages into a fixture's bundle and opened through the shared
 * database; resetting that database makes the next lookup read everything from disk again. Saves
 * are scheduled, so a test changes values, runs the virtual clock for a moment and only then looks
 * at the file. The failure tests compare the archive's bytes before and after.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/foundation/FileData.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

namespace fs = std::filesystem;

Ref<NSNumber> level(int value) { return NSNumber::numberWithInt(value); }

// A file that is absent or cannot be opened gives an empty string, so callers that need a real
// file check for that themselves.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Makes the folder first, since an archive may be written before any song has been opened. A
// failed assertion returns only from this helper; the calling test runs on.
void writeFile(const std::string& path, const Ref<NSData>& data) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(FileData::writeDataToFile(data, path, true));
}

Ref<NSData> bytesOf(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }

// Run in a death-test child: the file size limit makes the write fail part-way.
bool saveOverTheFileSizeLimitKeeps(BBHTrack& track, const std::string& before) {
  std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing
  rlimit limit{};
  // 16 bytes is less than any archive written here. Lowering the hard limit as well cannot be
  // undone by an ordinary process, hence the child process.
  limit.rlim_cur = limit.rlim_max = 16;
  setrlimit(RLIMIT_FSIZE, &limit);
  // A name of 4096 characters makes sure that the new archive exceeds the limit.
  track.setThemeNameForDifficultyLevel(NSString::stringWithUTF8String(std::string(4096, 'x')), level(1));
  // Saves directly instead of waiting for the clock; the comparison below then sees the result of
  // this one write.
  track.saveLocalState();
  return contentsOf(track.localStatePath()) == before;
}

// Scheduled saves are carried out by time_.runFor(), so the tests control when the archive is
// written.
class BBHTrackProgressTest : public SongPackageFixture {
 protected:
  // A bundled song offering level 1, boss of level 1 (so the package schedules a save).
  Ref<BBHTrack> loadedSong() {
    writePackage(bundleTracks(), "s", infoWithLevels("s", {1}, {1}));
    // The database also loads the song's archive, which is what later allows it to save. Creating
    // the track directly does not, as the last test shows.
    return BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("s"_ns);
  }
  std::string archivePath() const { return documents() + "/s.attribs"; }

  VirtualTimeScope time_;
};

// Sets values at several levels, reopens the song from disk and reads them back, then resets
// everything and reopens once more.
TEST_F(BBHTrackProgressTest, ValuesRoundTripThroughTheArchive) {
  Ref<BBHTrack> s = loadedSong();
  s->setCompletedForDifficultyLevel(true, level(1));
  s->setBestAccuracyForDifficultyLevel(0.875f, level(1));
  s->setBestScoreForDifficultyLevelUsingShakes(12345, level(1), true);
  s->setHandicapForDifficultyLevel(3, level(0));
  s->setThemeNameForDifficultyLevel("Neon"_ns, level(2));
  s->setLockedForDifficultyLevel(true, level(3));
  // Null removes the name stored two lines earlier, so the key must be gone and not merely empty.
  s->setThemeNameForDifficultyLevel(nullptr, level(2));
  EXPECT_FALSE(s->attributeForKey("theme_name_level_2"));
  EXPECT_FALSE(s->isLockedForDifficultyLevel(level(3))) << "locks are kept, never enforced";
  time_.runFor(0.1);

  // Forgets the song in memory, so the values below can only come from the archive and the
  // package.
  BBHLocalTrackDatabase::resetSharedDatabase();
  Ref<BBHTrack> again = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("s"_ns);
  EXPECT_TRUE(again->isCompletedAtDifficultyLevel(level(1)));
  EXPECT_FALSE(again->isCompletedAtDifficultyLevel(level(0)));
  EXPECT_EQ(again->bestAccuracyForDifficultyLevel(level(1)), 0.875f);
  // Stored with the shakes flag true and read with false: one score serves both.
  EXPECT_EQ(again->bestScoreForDifficultyLevelUsingShakes(level(1), false), 12345);
  EXPECT_EQ(again->handicapForDifficultyLevel(level(0)), 3);
  EXPECT_EQ(again->handicapForDifficultyLevel(level(1)), 0);
  EXPECT_TRUE(again->isBossTrackForDifficultyLevel(level(1)));
  // Read as a raw attribute, because isLockedForDifficultyLevel() answers false even for a stored
  // lock.
  Ref<NSNumber> lock = castRef<NSNumber>(again->attributeForKey("lock_state_level_3"));
  EXPECT_TRUE(lock && lock->boolValue());

  again->debugResetUserDataNotification(nullptr);
  time_.runFor(0.1);
  BBHLocalTrackDatabase::resetSharedDatabase();
  again = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("s"_ns);
  EXPECT_FALSE(again->isCompletedAtDifficultyLevel(level(1)));
}

// Counts real file system events and not calls, so it proves that three setters in one turn end in
// a single write.
TEST_F(BBHTrackProgressTest, ThreeChangesInOneTurnWriteOnce) {
  Ref<BBHTrack> s = loadedSong();
  time_.runFor(0.1);  // the package's own save
  // Non-blocking, so the read loop ends when no events are left instead of waiting for more.
  int watcher = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watcher, 0);
  // An atomic write moves a finished temporary file into place, so each save shows up as one move
  // into the folder.
  ASSERT_GE(inotify_add_watch(watcher, documents().c_str(), IN_MOVED_TO), 0);
  s->setCompletedForDifficultyLevel(true, level(1));
  s->setBestAccuracyForDifficultyLevel(0.9f, level(1));
  s->setBestScoreForDifficultyLevelUsingShakes(7, level(1), false);
  time_.runFor(0.1);
  int writes = 0;
  // Aligned for inotify_event, because the records are read in place through a cast pointer.
  alignas(inotify_event) char buffer[4096];
  for (ssize_t length; (length = read(watcher, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + length;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      if ((event->mask & IN_MOVED_TO) && event->len && std::string(event->name) == "s.attribs") ++writes;
      // Records vary in length: the fixed header is followed by len bytes of name, padding
      // included.
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watcher);
  EXPECT_EQ(writes, 1);
}

// Saves once normally, then lets a second save fail in a child process and checks there that the
// first archive is unchanged byte for byte.
TEST_F(BBHTrackProgressTest, AFailingWriteKeepsTheOldArchive) {
  // This style starts the program afresh for the child and runs the test again up to the death
  // test, so the size limit never touches the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Ref<BBHTrack> s = loadedSong();
  s->setCompletedForDifficultyLevel(true, level(1));
  time_.runFor(0.1);
  std::string before = contentsOf(archivePath());
  ASSERT_FALSE(before.empty());
  // _Exit leaves at once, without destructors or exit handlers that might write under the limit.
  // Code 0 means the old archive was kept.
  EXPECT_EXIT(std::_Exit(saveOverTheFileSizeLimitKeeps(*s, before) ? 0 : 1), testing::ExitedWithCode(0), "");
}

// Four kinds of bad content must all end the same way: the file is moved aside unchanged, one line
// is logged, and the song works with its package values.
TEST_F(BBHTrackProgressTest, AnArchiveThatDoesNotDecodeIsSetAsideBeforeAnySave) {
  Ref<NSMutableDictionary> foreign = NSMutableDictionary::dictionary();
  // The key is a valid one, but NSData is not among the classes the loader accepts, so the whole
  // archive is refused.
  foreign->setObjectForKey(NSData::dataWithBytes("x", 1), "completed_level_1");
  struct Case {
    const char* name;
    Ref<NSData> bytes;
  } cases[] = {
      {"garbage", bytesOf("\x01\x02 not a property list")},
      {"a property list that is no archive",
       NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
           NSDictionary::dictionaryWithEntries({{"completed_level_1", true}}), NSPropertyListXMLFormat_v1_0, 0,
           nullptr)},
      {"an archived array", NSKeyedArchiver::archivedDataWithRootObject(NSArray::arrayWithObjects({1, 2}))},
      {"a class outside property lists", NSKeyedArchiver::archivedDataWithRootObject(foreign)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.bytes);
    BBHLocalTrackDatabase::resetSharedDatabase();
    // Removes the file set aside by the previous case, so the check below cannot pass on an old
    // copy.
    fs::remove(archivePath() + ".corrupt");
    writeFile(archivePath(), c.bytes);
    std::string original = contentsOf(archivePath());
    NSLogCapture log;
    Ref<BBHTrack> s = loadedSong();
    EXPECT_FALSE(s->isCompletedAtDifficultyLevel(level(1)));
    EXPECT_TRUE(s->isBossTrackForDifficultyLevel(level(1))) << "info.plist values stay";
    EXPECT_EQ(contentsOf(archivePath() + ".corrupt"), original);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("moved aside"), std::string::npos) << log.lines()[0];
    time_.runFor(0.1);  // the save the package scheduled
    // The first save writes a new archive at the usual path and must leave the file set aside
    // alone.
    EXPECT_EQ(contentsOf(archivePath() + ".corrupt"), original);
    EXPECT_TRUE(fs::exists(archivePath()));
  }
}

// The classes here are all allowed, so the archive loads; only the type or value under a key is
// wrong. Such entries read as 0 or false, while the score 777 and level 2's completion survive.
TEST_F(BBHTrackProgressTest, WrongTypedValuesReadAsMissingAndTheRestIsKept) {
  Ref<NSMutableDictionary> state = NSMutableDictionary::dictionary();
  state->setObjectForKey("yes"_ns, "completed_level_1");
  state->setObjectForKey(NSNumber::numberWithFloat(std::numeric_limits<float>::quiet_NaN()), "best_accuracy_level_1");
  state->setObjectForKey(NSNumber::numberWithFloat(std::numeric_limits<float>::infinity()), "best_accuracy_level_2");
  state->setObjectForKey("many"_ns, "handicap_level_1");
  state->setObjectForKey(NSNumber::numberWithInt(777), "best_accuracy_score_1");
  state->setObjectForKey(NSNumber::numberWithBool(true), "completed_level_2");
  writeFile(archivePath(), NSKeyedArchiver::archivedDataWithRootObject(state));
  Ref<BBHTrack> s = loadedSong();
  EXPECT_FALSE(fs::exists(archivePath() + ".corrupt"));
  EXPECT_FALSE(s->isCompletedAtDifficultyLevel(level(1)));
  EXPECT_EQ(s->bestAccuracyForDifficultyLevel(level(1)), 0.0f);
  EXPECT_EQ(s->bestAccuracyForDifficultyLevel(level(2)), 0.0f);
  EXPECT_EQ(s->handicapForDifficultyLevel(level(1)), 0);
  EXPECT_EQ(s->bestScoreForDifficultyLevelUsingShakes(level(1), false), 777);
  EXPECT_TRUE(s->isCompletedAtDifficultyLevel(level(2)));
}

// Reading the package again creates a second track with the same id, hence the same archive path,
// but without the saved progress.
TEST_F(BBHTrackProgressTest, APackageReadAfreshDoesNotReplaceTheProgress) {
  Ref<BBHTrack> s = loadedSong();
  s->setCompletedForDifficultyLevel(true, level(1));
  time_.runFor(0.1);
  std::string saved = contentsOf(archivePath());
  // Bypasses the database, so loadLocalState() is never called on the copy and its scheduled save
  // must do nothing.
  Ref<BBHTrack> copy = BBHTrack::createWithContentsOfDirectory(bundleTracks() + "/s.track");
  ASSERT_TRUE(copy);
  time_.runFor(0.1);  // the copy's boss flag scheduled a save
  EXPECT_EQ(contentsOf(archivePath()), saved);
}

}  // namespace
