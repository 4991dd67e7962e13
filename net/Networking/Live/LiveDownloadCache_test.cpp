// The live-room song cache with real downloads from a loopback server into the temporary folder
// of a temporary home, its record in the real user defaults, and restarts made by dropping the
// shared cache and the defaults.

#include "net/Networking/Live/LiveDownloadCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "net/Networking/BBHDownloadableItem.h"
#include "net/testing/ServiceSettingsFile.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "songs/testing/SongPackageFixture.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMiB = 1024 * 1024;

// A null dictionary gives an empty set, so a missing record shows up as a failed comparison
// instead of a crash.
std::set<std::string> keysOf(const Ref<NSDictionary>& dictionary) {
  std::set<std::string> keys;
  if (!dictionary) return keys;
  for (const auto& [key, value] : *dictionary) keys.insert(castRef<NSString>(key)->utf8());
  return keys;
}

class LiveDownloadCacheTest : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    // The order matters: the base class sets up the temporary home, then the defaults are dropped
    // so that they are read from it, and then the cache, which takes its entries from the defaults
    // when it is made.
    NSUserDefaults::resetStandardUserDefaults();
    LiveDownloadCache::resetSharedCache();
    writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"transferIdleTimeout", 5}}));
    serve("/twenty", std::string(20 * kMiB, 'c'));
    serve("/small", "small song");
    // Blocks until the test releases it, so a download from here stays unfinished for as long as
    // the test needs.
    server.http().Get("/held", [this](const httplib::Request&, httplib::Response& response) {
      server.waitUntilReleased();
      response.set_content("late", "application/octet-stream");
    });
    server.http().Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server.start();
  }
  void TearDown() override {
    // Both are dropped before the base class tears down, so neither carries this test's state into
    // the next.
    LiveDownloadCache::resetSharedCache();
    NSUserDefaults::resetStandardUserDefaults();
    SongPackageFixture::TearDown();
  }

  void serve(const std::string& path, std::string body) {
    server.http().Get(path, [body](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "application/octet-stream");
    });
  }
  // A listed song whose files come from the server's paths.
  Ref<BBHDownloadableItem> item(const std::string& uid, const std::vector<std::string>& paths = {"/small"}) {
    auto song = makeRef<BBHDownloadableItem>(NSDictionary::dictionaryWithEntries(
        {{kBBHDownloadableItemUniqueIdentifierKey, uid}, {kBBHDownloadableItemTypeKey, "track"}}));
    auto commands = NSMutableArray::array();
    // Files are named by position: {"/held", "/small"} gives file1 from the first path and file2
    // from the second.
    int file = 0;
    for (const std::string& path : paths) {
      commands->addObject(NSDictionary::dictionaryWithEntries(
          {{kBBHDownloadableItemSourceURLKey, server.url(path)},
           {kBBHDownloadableItemPreferredFilenameKey, "file" + std::to_string(++file)}}));
    }
    song->setDownloadCommands(commands);
    return song;
  }
  std::string temporary(const std::string& name) const { return home_.path() + "/tmp/" + name; }
  // A finished entry as an earlier run recorded it, with its folder.
  static Ref<NSMutableDictionary> finished(const std::string& folder, int64_t size, int hits, double usedSecondsAgo) {
    // The folder has to exist, or the cache drops the entry at start. Its last name serves as the
    // id, and the age is negated to give a date in the past.
    fs::create_directories(folder);
    return NSMutableDictionary::dictionaryWithEntries({{"uid", fs::path(folder).filename().string()},
                                                       {"savingtopath", folder},
                                                       {"lasthit", NSDate::dateWithTimeIntervalSinceNow(-usedSecondsAgo)},
                                                       {"downloadfinished", true},
                                                       {"size", static_cast<long long>(size)},
                                                       {"hitcount", hits}});
  }
  // Must come before the first sharedCache call after a restart, as the cache reads the record
  // just once, in its constructor.
  static void record(const Ref<NSDictionary>& entries) {
    NSUserDefaults::standardUserDefaults()->setObjectForKey(entries, "downloadcacheinfo");
  }
  static Ref<NSDictionary> recorded() {
    return NSUserDefaults::standardUserDefaults()->dictionaryForKey("downloadcacheinfo");
  }
  // What the next sharedCache call sees is what was written to the defaults; changes made to
  // entries since the last save are lost, as at the end of a process.
  static void restart() {
    LiveDownloadCache::resetSharedCache();
    NSUserDefaults::resetStandardUserDefaults();
  }
  static Ref<NSDictionary> entry(const std::string& uid) {
    return castRef<NSDictionary>(LiveDownloadCache::sharedCache()->info()->objectForKey(uid));
  }
  static bool isFinished(const std::string& uid) {
    const Ref<NSDictionary> found = entry(uid);
    // makeItemAvailable leaves this key out and downloadQueueDidFinish adds it, so its presence is
    // enough here.
    return found && found->objectForKey("downloadfinished");
  }
  void runUntil(const std::function<bool()>& done) {
    // Up to 3000 turns of 0.01 seconds, 30 seconds of virtual time in all, give the transfers room
    // to end. ASSERT_TRUE leaves this function alone, so the calling test runs on after a failure.
    for (int turn = 0; turn < 3000 && !done(); ++turn) time.runFor(0.01);
    ASSERT_TRUE(done());
  }

  VirtualTimeScope time;
  LoopbackHTTPServer server;
};

}  // namespace

TEST_F(LiveDownloadCacheTest, AFinishedSongOverTheCapEvictsTheLeastUsedOfThoseNotUsedLately) {
  struct Case {
    const char* name;
    double usedSecondsAgo;
    std::set<std::string> kept;
  };
  // The sizes are 60 + 30 + 20 = 110 MiB against a cap of 100. An hour is past the half-hour
  // limit, so song-a with 2 hits goes before song-b with 5, and 50 MiB remain. Used 60 seconds
  // ago, both are spared. song-c has no hits, but its date was set when its download began, so it
  // stays in both cases.
  const Case cases[] = {
      {"used an hour ago: the one with fewer hits goes", 3600, {"song-b", "song-c"}},
      {"used within half an hour: all stay above the cap", 60, {"song-a", "song-b", "song-c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    record(NSDictionary::dictionaryWithEntries(
        {{"song-a", finished(temporary("song-a"), 60 * kMiB, 2, c.usedSecondsAgo)},
         {"song-b", finished(temporary("song-b"), 30 * kMiB, 5, c.usedSecondsAgo)}}));
    const Ref<LiveDownloadCache> cache = LiveDownloadCache::sharedCache();
    ASSERT_EQ(keysOf(cache->info()), (std::set<std::string>{"song-a", "song-b"}));

    const Ref<BBHDownloadableItem> third = item("song-c", {"/twenty"});
    ASSERT_TRUE(cache->makeItemAvailable(third.get()));
    runUntil([] { return isFinished("song-c"); });

    EXPECT_EQ(keysOf(cache->info()), c.kept);
    EXPECT_EQ(castRef<NSNumber>(entry("song-c")->objectForKey("size"))->longLongValue(), 20 * kMiB);
    EXPECT_EQ(fs::exists(temporary("song-a")), c.kept.contains("song-a"));
    EXPECT_TRUE(fs::exists(temporary("song-c") + "/file1"));
    // The record follows, without the running queues that the entries in memory keep.
    EXPECT_EQ(keysOf(recorded()), c.kept);
    for (const auto& [uid, stored] : *recorded()) EXPECT_FALSE(castRef<NSDictionary>(stored)->objectForKey("downloadqueue"));
    EXPECT_TRUE(entry("song-c")->objectForKey("downloadqueue"));
    // Clears the folders for the next case. The record stays behind, but the next call of record()
    // replaces it.
    cache->deleteAllCachedFiles();
  }
}

TEST_F(LiveDownloadCacheTest, ASongIsFetchedOnceAndEachUseCounts) {
  const Ref<LiveDownloadCache> cache = LiveDownloadCache::sharedCache();
  const Ref<BBHDownloadableItem> song = item("song-1");
  const Ref<DownloadQueue> queue = cache->makeItemAvailable(song.get());
  ASSERT_TRUE(queue);
  // Refused because an entry exists, although the song is not finished. No track can be had yet
  // either, and an unfinished entry counts no use.
  EXPECT_FALSE(cache->makeItemAvailable(song.get()));
  EXPECT_FALSE(cache->localTrackForItem(song.get()));
  runUntil([] { return isFinished("song-1"); });
  EXPECT_FALSE(cache->makeItemAvailable(song.get()));

  const Ref<BBHTrack> track = cache->localTrackForItem(song.get());
  ASSERT_TRUE(track);
  EXPECT_EQ(track->trackPath()->utf8(), temporary("song-1"));
  // One use by the answer above and one by this.
  EXPECT_EQ(cache->localPathForItem(song.get())->utf8(), temporary("song-1"));
  // The third use is the makeItemAvailable call after the finish, which looks for a local track
  // before it refuses. The calls made during the download counted nothing.
  EXPECT_EQ(castRef<NSNumber>(entry("song-1")->objectForKey("hitcount"))->intValue(), 3);
  EXPECT_FALSE(cache->itemIsAvailableLocally(song.get()));

  cache->deleteLocalItem(song.get());
  EXPECT_FALSE(entry("song-1"));
  EXPECT_FALSE(fs::exists(temporary("song-1")));
}

TEST_F(LiveDownloadCacheTest, ALibrarySongIsUsedAsItIsAndNeverTouched) {
  const std::string owned = writePackage(documentsTracks(), "owned", NSDictionary::dictionaryWithEntries({{"title", "Mine"}}));
  const Ref<LiveDownloadCache> cache = LiveDownloadCache::sharedCache();
  const Ref<BBHDownloadableItem> song = item("owned");
  EXPECT_TRUE(cache->itemIsAvailableLocally(song.get()));
  EXPECT_FALSE(cache->makeItemAvailable(song.get()));
  EXPECT_FALSE(entry("owned"));
  const Ref<BBHTrack> track = cache->localTrackForItem(song.get());
  ASSERT_TRUE(track);
  EXPECT_EQ(track->trackPath()->utf8(), owned);
  // Both calls look for an entry in the cache and find none, so the library folder is not reached.
  cache->deleteLocalItem(song.get());
  cache->nevermindAboutItem(song.get());
  EXPECT_TRUE(fs::exists(owned + "/info.plist"));
}

// "a/x" and "b/x" would share one folder; the others name no folder of their own.
TEST_F(LiveDownloadCacheTest, AnIdThatIsNotOnePlainNameIsRefused) {
  const Ref<LiveDownloadCache> cache = LiveDownloadCache::sharedCache();
  for (const char* uid : {"a/x", "..", ".", "", "x/"}) {
    SCOPED_TRACE(uid);
    // The id is refused before a folder path is built from it, so neither an entry nor a folder
    // results.
    EXPECT_FALSE(cache->makeItemAvailable(item(uid).get()));
  }
  EXPECT_EQ(cache->info()->count(), 0u);
  EXPECT_FALSE(fs::exists(temporary("x")));
}

TEST_F(LiveDownloadCacheTest, ARestartKeepsFinishedSongsWithFoldersAndDeletesOnlyInsideTheTemporaryFolder) {
  const std::string outside = documents() + "/Keep";
  auto unfinished = finished(temporary("unfinished"), 10, 0, 60);
  unfinished->removeObjectForKey("downloadfinished");
  // Holds just the older key, which is followed because there is no "savingtopath".
  auto older = NSMutableDictionary::dictionaryWithEntries({{"uid", "older"}, {"downloadedto", temporary("older")}});
  fs::create_directories(temporary("older"));
  auto escaping = finished(temporary("escaping"), 10, 0, 60);
  // Begins with the temporary folder as text but leads to Documents/Keep once normalised, so the
  // cleanup must leave that folder alone.
  escaping->setObjectForKey(NSString::stringWithUTF8String(temporary("../Documents/Keep")), "savingtopath");
  auto escapingOlder = NSMutableDictionary::dictionaryWithEntries({{"uid", "escaping-older"}, {"downloadedto", outside}});
  auto typo = finished(temporary("typo"), 10, 0, 60);
  // Text where a number belongs counts as unfinished, so this song is deleted rather than kept.
  typo->setObjectForKey(NSString::stringWithUTF8String("YES"), "downloadfinished");
  fs::create_directories(outside);
  record(NSDictionary::dictionaryWithEntries({{"kept", finished(temporary("kept"), 10, 1, 60)},
                                              {"gone", finished(temporary("gone"), 10, 1, 60)},
                                              {"unfinished", unfinished},
                                              {"older", older},
                                              {"escaping", escaping},
                                              {"escaping-older", escapingOlder},
                                              {"typo", typo},
                                              {"not-an-entry", "text"}}));
  // finished() made this folder too. It is removed before the cache is made, so that a finished
  // entry without its folder is dropped.
  fs::remove_all(temporary("gone"));

  EXPECT_EQ(keysOf(LiveDownloadCache::sharedCache()->info()), std::set<std::string>{"kept"});
  EXPECT_TRUE(fs::exists(temporary("kept")));
  for (const char* deleted : {"unfinished", "older", "typo"}) EXPECT_FALSE(fs::exists(temporary(deleted))) << deleted;
  EXPECT_TRUE(fs::exists(outside));
}

// A download that fails leaves no folder behind, and one that never ends is in the record
// already, so the next start deletes its folder.
TEST_F(LiveDownloadCacheTest, UnfinishedDownloadsLeaveNoFoldersAcrossARestart) {
  const Ref<LiveDownloadCache> cache = LiveDownloadCache::sharedCache();
  // One file is served and the other answers 404, which aborts the whole queue, and the folder
  // goes with whatever it holds.
  const Ref<BBHDownloadableItem> failing = item("failing", {"/small", "/missing"});
  const Ref<DownloadQueue> failed = cache->makeItemAvailable(failing.get());
  ASSERT_TRUE(failed);
  // The folder appears as soon as a download starts, as the check on "hanging" below shows, so its
  // absence means that the abort has been handled.
  runUntil([this] { return !fs::exists(temporary("failing")); });
  EXPECT_FALSE(isFinished("failing"));
  // The failed entry stays in memory, so the same id is not tried again before a restart.
  EXPECT_FALSE(cache->makeItemAvailable(failing.get()));

  const Ref<DownloadQueue> hanging = cache->makeItemAvailable(item("hanging", {"/held"}).get());
  ASSERT_TRUE(hanging);
  // Neither download has finished, so these ids were saved when the downloads started.
  EXPECT_EQ(keysOf(recorded()), (std::set<std::string>{"failing", "hanging"}));
  EXPECT_TRUE(fs::exists(temporary("hanging")));
  restart();
  EXPECT_EQ(LiveDownloadCache::sharedCache()->info()->count(), 0u);
  EXPECT_FALSE(fs::exists(temporary("hanging")));
  // The test's own reference keeps the queue alive past the restart, so it is stopped here.
  hanging->cancelAllDownloads();
}

TEST_F(LiveDownloadCacheTest, NevermindCancelsARunningSongAfterAnotherSongWasRecorded) {
  const Ref<LiveDownloadCache> cache = LiveDownloadCache::sharedCache();
  ASSERT_TRUE(cache->makeItemAvailable(item("quick").get()));
  runUntil([] { return isFinished("quick"); });
  const Ref<BBHDownloadableItem> slow = item("slow", {"/held", "/small"});
  const Ref<DownloadQueue> queue = cache->makeItemAvailable(slow.get());
  ASSERT_TRUE(queue);
  // The save that wrote this record must leave the queue in the live entry, or nevermindAboutItem
  // would find nothing to cancel.
  ASSERT_TRUE(recorded()->objectForKey("quick"));
  ASSERT_TRUE(recorded()->objectForKey("slow"));

  cache->nevermindAboutItem(slow.get());
  EXPECT_EQ(queue->downloads()->count(), 0u);
  EXPECT_FALSE(entry("slow")->objectForKey("downloadqueue"));
  // The held answer is let go after the cancel, and a second of run loop time gives it the chance
  // to arrive; no file may come of it.
  server.release();
  time.runFor(1);
  EXPECT_FALSE(isFinished("slow"));
  EXPECT_FALSE(fs::exists(temporary("slow") + "/file1"));
  // The cancelled song keeps an unfinished entry, so it is not fetched again in this run.
  EXPECT_FALSE(cache->makeItemAvailable(slow.get()));
}
