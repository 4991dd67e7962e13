/*
 * Runs the image cache against a real loopback HTTP server, with a temporary home folder and
 * virtual time, so that downloads, stored files and the written index can be checked from outside.
 * A test sets the reachability flags, asks for pictures whose width is encoded in the URL, and
 * turns the virtual clock until no download is left. It then compares what the receivers heard,
 * what the server was asked for, and what lies in the caches folder. Several tests build a second
 * cache over the same folder to see what survives on disk.
 */
#include "net/Networking/Images/RemoteImageCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "net/testing/ServiceSettingsFile.h"
#include "net/testing/TestImageBytes.h"
#include "net/testing/TestReachabilityFlags.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

// Records each image it is handed by its width (0 for nil).
class RemoteImageCacheTestReceiver : public NSObject, public RemoteImageCacheDelegate {
 public:
  // In call order. An empty vector means the receiver was never called, which the tests keep apart
  // from {0}, one call with nil.
  std::vector<int> widths;
  void remoteImageLoaded(UIImage* image) override { widths.push_back(image ? int(image->size().width) : 0); }
};

// Holds the environment of one test. The server's handlers write the hit list from the server's
// own threads while the test reads it, so both sides go through note() and served().
class RemoteImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flags.flags["0.0.0.0"] = kReachabilityFlagsReachable;  // Wi-Fi
    // "/img/N" is a picture N points wide; each path's hits are counted and listed in order.
    server.http().Get(R"(/img/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
      // Noted before the reply is sent, so a path is in the list by the time the client has its
      // answer.
      note(request.path);
      response.set_content(testPNGBytes(std::stoi(request.matches[1]), 2), "image/png");
    });
    // Answers with status 200 and text that is no picture: the transfer succeeds and only decoding
    // can fail.
    server.http().Get("/bad", [this](const httplib::Request& request, httplib::Response& response) {
      note(request.path);
      response.set_content("<html>no picture</html>", "text/html");
    });
    server.start();
  }
  // The shared cache would otherwise outlive the test. The reset comes while the temporary home
  // and the virtual clock still exist, since a shared cache writes its index when it goes.
  void TearDown() override { RemoteImageCache::resetSharedCache(); }

  void note(const std::string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    hits.push_back(path);
  }
  // Returns a copy made under the lock, so a test can compare it while requests are still
  // arriving.
  std::vector<std::string> served() {
    std::lock_guard<std::mutex> guard(mutex);
    return hits;
  }
  Ref<NSURL> image(int width) { return NSURL::URLWithString(server.url("/img/" + std::to_string(width))); }
  // Advances at most 400 * 0.05 = 20 virtual seconds. A download that never ends therefore stops
  // the loop instead of hanging the test, and an idle cache costs no time at all.
  void runUntilIdle(RemoteImageCache& cache) {
    for (int turn = 0; turn < 400 && cache.loadingCount() > 0; ++turn) time.runFor(0.05);
  }
  // The stored file of an indexed URL.
  std::string storedFile(RemoteImageCache& cache, const Ref<NSURL>& url) {
    // The index maps the absolute URL text to a dictionary with "filename" and "used". An unknown
    // URL, or an entry without a name, gives an empty string.
    auto entry = castRef<NSDictionary>(cache.cache()->objectForKey(url->absoluteString()->utf8()));
    auto name = entry ? castRef<NSString>(entry->objectForKey("filename")) : nullptr;
    return name ? ApplicationHome::cachesPath() + "/" + name->utf8() : std::string();
  }
  size_t filesInCaches() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ApplicationHome::cachesPath())) {
      // The comparison adds 1 or 0, which leaves the index file out of the count.
      count += entry.path().filename() != "cache.plist";
    }
    return count;
  }

  // Declared first, so the folder exists before the other members are built and goes after they
  // are destroyed.
  TemporaryHome home;
  VirtualTimeScope time;
  TestReachabilityFlags flags;
  LoopbackHTTPServer server;
  std::mutex mutex;
  std::vector<std::string> hits;
};

// Seven requests exceed each of the three limits, so the number of running downloads shows the
// limit itself, and the rest must still arrive as slots come free.
TEST_F(RemoteImageCacheTest, ParallelDownloadsFollowReachability) {
  struct Case {
    std::optional<ReachabilityFlags> flags;
    size_t parallel;
  };
  // No flags at all allow 1 download, a reachable but transient connection 3, and a plainly
  // reachable one 5.
  for (const Case& each : {Case{std::nullopt, 1}, Case{kReachabilityFlagsReachable | kReachabilityFlagsTransientConnection, 3},
                           Case{kReachabilityFlagsReachable, 5}}) {
    SCOPED_TRACE(each.parallel);
    // Emptied first, so that the nullopt case has no entry rather than an entry left from the case
    // before.
    flags.flags.clear();
    if (each.flags) flags.flags["0.0.0.0"] = *each.flags;
    auto cache = RemoteImageCache::create();
    std::vector<Ref<RemoteImageCacheTestReceiver>> receivers;
    for (int width = 1; width <= 7; ++width) {
      receivers.push_back(makeRef<RemoteImageCacheTestReceiver>());
      // The three passes share one caches folder, so each needs URLs of its own: widths 11 to 17,
      // then 31 to 37, then 51 to 57. A repeated URL would be answered from disk and take no slot.
      cache->loadImageURLReturnTo(image(width + 10 * int(each.parallel)), receivers.back());
    }
    EXPECT_EQ(cache->loadingCount(), each.parallel);
    cache->pumpDownloadQueue();  // a free slot is not there to fill
    EXPECT_EQ(cache->loadingCount(), each.parallel);
    runUntilIdle(*cache);
    for (int width = 1; width <= 7; ++width) {
      EXPECT_EQ(receivers[width - 1]->widths, std::vector<int>{width + 10 * int(each.parallel)});
    }
  }
}

// With five slots and one URL loading, four slots stay free. Pumping must pass over the URL
// already under way; a second fetch of it would show as a second hit on the server.
TEST_F(RemoteImageCacheTest, APumpWhoseWaitingURLsAllLoadStartsNothing) {
  auto cache = RemoteImageCache::create();
  auto receiver = makeRef<RemoteImageCacheTestReceiver>();
  cache->loadImageURLReturnTo(image(4), receiver);
  ASSERT_EQ(cache->loadingCount(), 1u);
  cache->pumpDownloadQueue();
  cache->reachabilityChanged(nullptr);  // pumps once per free slot
  EXPECT_EQ(cache->loadingCount(), 1u);
  runUntilIdle(*cache);
  EXPECT_EQ(receiver->widths, std::vector<int>{4});
  EXPECT_EQ(served(), std::vector<std::string>{"/img/4"});
}

// Without flags there is one slot. Picture 1 takes it at once while 2 and 3 wait; when it comes
// free the newest waiting request, 3, goes before 2.
TEST_F(RemoteImageCacheTest, OneDownloadAtATimeTakesTheNewestRequestFirst) {
  flags.flags.clear();
  auto cache = RemoteImageCache::create();
  std::vector<Ref<RemoteImageCacheTestReceiver>> receivers;
  for (int width : {1, 2, 3}) {
    receivers.push_back(makeRef<RemoteImageCacheTestReceiver>());
    cache->loadImageURLReturnTo(image(width), receivers.back());
  }
  runUntilIdle(*cache);
  EXPECT_EQ(served(), (std::vector<std::string>{"/img/1", "/img/3", "/img/2"}));
}

// Three receivers ask for picture 5 and one of them then moves on to 6, so the test covers both
// the sharing of a download and the replacing of a receiver's earlier request.
TEST_F(RemoteImageCacheTest, ReceiversOfOneURLShareADownloadAndASwitchingReceiverGetsOnlyItsLastURL) {
  auto cache = RemoteImageCache::create();
  auto first = makeRef<RemoteImageCacheTestReceiver>();
  auto second = makeRef<RemoteImageCacheTestReceiver>();
  auto switching = makeRef<RemoteImageCacheTestReceiver>();
  cache->loadImageURLReturnTo(image(5), first);
  cache->loadImageURLReturnTo(image(5), second);
  cache->loadImageURLReturnTo(image(5), switching);
  // The second request of the same receiver takes it off picture 5. Its single width, 6, shows
  // that the earlier download no longer reaches it.
  cache->loadImageURLReturnTo(image(6), switching);
  runUntilIdle(*cache);
  EXPECT_EQ(first->widths, std::vector<int>{5});
  EXPECT_EQ(second->widths, std::vector<int>{5});
  EXPECT_EQ(switching->widths, std::vector<int>{6});
  std::vector<std::string> paths = served();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/img/5"), 1);

  // Stored now: the next request is answered at once, without the network.
  auto later = makeRef<RemoteImageCacheTestReceiver>();
  cache->loadImageURLReturnTo(image(5), later);
  // Checked without running the clock, so the answer must have come inside the call above.
  EXPECT_EQ(later->widths, std::vector<int>{5});
  EXPECT_EQ(served().size(), paths.size());
}

// Covers a URL that loses its only receiver and one that loses one of two. Cancelling detaches the
// receiver but does not stop the download.
TEST_F(RemoteImageCacheTest, CancelledReceiversHearNothingWhileTheDownloadRunsOn) {
  auto cache = RemoteImageCache::create();
  auto alone = makeRef<RemoteImageCacheTestReceiver>();
  auto leaving = makeRef<RemoteImageCacheTestReceiver>();
  auto staying = makeRef<RemoteImageCacheTestReceiver>();
  cache->loadImageURLReturnTo(image(2), alone);
  cache->cancelImageURLForView(image(2), alone.get());
  cache->loadImageURLReturnTo(image(3), leaving);
  cache->loadImageURLReturnTo(image(3), staying);
  cache->cancelImageURLForView(image(3), leaving.get());
  // Picture 2 still counts although nobody waits for it any more, next to picture 3.
  EXPECT_EQ(cache->loadingCount(), 2u);
  runUntilIdle(*cache);
  EXPECT_TRUE(alone->widths.empty());
  EXPECT_TRUE(leaving->widths.empty());
  EXPECT_EQ(staying->widths, std::vector<int>{3});
  EXPECT_TRUE(cache->containsURL(image(2)));  // stored all the same
}

TEST_F(RemoteImageCacheTest, AnImageViewShowsTheDefaultThenTheDownload) {
  auto view = makeRef<UIImageView>(CGRect{{1, 2}, {30, 30}});
  // The placeholder is 5 wide and the download 12, so the width tells which of them the view
  // holds.
  const std::string png = testPNGBytes(5, 5);
  Ref<UIImage> placeholder = UIImage::imageWithData(reinterpret_cast<const uint8_t*>(png.data()), png.size());
  setImageWithURL(view, image(12), placeholder);
  EXPECT_EQ(view->image(), placeholder);
  // setImageWithURL takes no cache argument and works through the shared one, so that is the one
  // to wait for.
  runUntilIdle(*RemoteImageCache::sharedCache());
  EXPECT_EQ(view->image()->size().width, 12);
  // Neither picture has the size of the view, yet setting them must not resize or move it.
  EXPECT_EQ(view->frame(), (CGRect{{1, 2}, {30, 30}}));
}

// Sets two kinds of failure apart. A reply that arrives but is no picture is reported as one nil;
// a transfer that itself fails leaves the receiver uncalled.
TEST_F(RemoteImageCacheTest, UndecodableAnswersStoreNothingAndRefusedOrOverlongOnesTellNobody) {
  // A picture one byte over the reply limit; the other answers are shorter.
  ASSERT_TRUE(writeServiceSettingsFile(
      NSDictionary::dictionaryWithEntries({{"maximumReplyLength", int64_t(testPNGBytes(300, 2).size()) - 1}})));
  auto cache = RemoteImageCache::create();
  auto bad = makeRef<RemoteImageCacheTestReceiver>();
  auto refused = makeRef<RemoteImageCacheTestReceiver>();
  auto missing = makeRef<RemoteImageCacheTestReceiver>();
  auto overlong = makeRef<RemoteImageCacheTestReceiver>();
  cache->loadImageURLReturnTo(NSURL::URLWithString(server.url("/bad")), bad);
  // Nothing is expected to listen on this loopback port, so the connection itself fails.
  cache->loadImageURLReturnTo(NSURL::URLWithString("http://127.0.0.1:1/img/3"), refused);
  cache->loadImageURLReturnTo(NSURL::URLWithString(server.url("/nothing-here")), missing);
  cache->loadImageURLReturnTo(image(300), overlong);
  runUntilIdle(*cache);
  EXPECT_EQ(bad->widths, std::vector<int>{0});
  // The unknown path gets the server's 404 reply. Its body does not decode, so the receiver hears
  // nil, just as for "/bad".
  EXPECT_EQ(missing->widths, std::vector<int>{0});
  EXPECT_TRUE(refused->widths.empty());
  EXPECT_TRUE(overlong->widths.empty());
  const std::vector<std::string> paths = served();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/img/300"), 1);  // asked, and cut off
  // None of the four outcomes may leave an index entry or a file behind.
  EXPECT_EQ(cache->cache()->count(), 0u);
  EXPECT_EQ(filesInCaches(), 0u);
  EXPECT_FALSE(cache->containsURL(NSURL::URLWithString(server.url("/bad"))));
}

// Fills the store to its limit from outside, renews the oldest entry by fetching it, and then adds
// one more picture. The entry to go must be the one used longest ago, not the one listed first.
TEST_F(RemoteImageCacheTest, TheStoreKeepsTheMostRecentlyUsed120) {
  // 120 stored images, "used" one second apart, the first the oldest.
  auto index = NSMutableDictionary::dictionary();
  const std::string caches = ApplicationHome::cachesPath();
  const std::string png = testPNGBytes(3, 3);
  for (int n = 0; n < 120; ++n) {
    const std::string name = "stored-" + std::to_string(n);
    // Real, decodable files are needed: fetching an entry whose file is gone or does not decode
    // would drop it and spoil the count.
    FileData::writeToFile(reinterpret_cast<const uint8_t*>(png.data()), png.size(), caches + "/" + name, false);
    // Entry 0 was used 1000 s ago, entry 1 999 s ago and entry 119 881 s ago. Once entry 0 has
    // been fetched, entry 1 is the oldest.
    index->setObjectForKey(NSDictionary::dictionaryWithEntries({{"filename", name}, {"used", NSDate::dateWithTimeIntervalSinceNow(n - 1000)}}),
                           "http://old.example/" + std::to_string(n));
  }
  ASSERT_TRUE(PropertyListFile::writeToFileAtomically(index, caches + "/cache.plist", true));

  auto cache = RemoteImageCache::create();
  ASSERT_EQ(cache->cache()->count(), 120u);
  ASSERT_TRUE(cache->cacheFetch(NSURL::URLWithString("http://old.example/0")));  // now the most recently used
  auto receiver = makeRef<RemoteImageCacheTestReceiver>();
  cache->loadImageURLReturnTo(image(8), receiver);
  runUntilIdle(*cache);

  EXPECT_EQ(receiver->widths, std::vector<int>{8});
  // Read from disk while the cache is still alive, so the index must have been written when the
  // download was stored.
  Ref<NSDictionary> written = PropertyListFile::dictionaryWithContentsOfFile(caches + "/cache.plist");
  ASSERT_TRUE(written);
  // 120 entries plus the new picture, less the evicted entry 1.
  EXPECT_EQ(written->count(), 120u);
  EXPECT_TRUE(written->objectForKey("http://old.example/0"));
  EXPECT_FALSE(written->objectForKey("http://old.example/1"));
  EXPECT_TRUE(written->objectForKey(image(8)->absoluteString()->utf8()));
  EXPECT_FALSE(std::filesystem::exists(caches + "/stored-1"));
  // The evicted picture's file has to go along with its entry: 119 old files and the new one
  // remain.
  EXPECT_EQ(filesInCaches(), 120u);
}

// The first cache ends with its block, so the second has only the index and the stored file to go
// by.
TEST_F(RemoteImageCacheTest, ANewCacheServesFromDiskOffline) {
  {
    auto cache = RemoteImageCache::create();
    cache->loadImageURLReturnTo(image(9), makeRef<RemoteImageCacheTestReceiver>());
    runUntilIdle(*cache);
  }
  // Even without flags one download may run, so it is the zero loading count below, not the flags,
  // that shows the disk was used.
  flags.flags.clear();
  auto offline = RemoteImageCache::create();
  EXPECT_TRUE(offline->containsURL(image(9)));
  auto receiver = makeRef<RemoteImageCacheTestReceiver>();
  offline->loadImageURLReturnTo(image(9), receiver);
  EXPECT_EQ(receiver->widths, std::vector<int>{9});
  EXPECT_EQ(offline->loadingCount(), 0u);
  EXPECT_EQ(served().size(), 1u);
}

// Spoils the stored file so that a successful fetch can only come from memory, then tells a memory
// warning from an explicit prune.
TEST_F(RemoteImageCacheTest, MemoryCopiesStayThroughMemoryWarningsUntilPruned) {
  auto cache = RemoteImageCache::create();
  cache->loadImageURLReturnTo(image(7), makeRef<RemoteImageCacheTestReceiver>());
  runUntilIdle(*cache);
  const std::string file = storedFile(*cache, image(7));
  ASSERT_FALSE(file.empty());
  FileData::writeToFile(reinterpret_cast<const uint8_t*>("junk"), 4, file, false);  // only the memory copy decodes
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(UIApplicationDidReceiveMemoryWarningNotification, nullptr);
  EXPECT_TRUE(cache->cacheFetch(image(7)));
  cache->pruneMemoryCache();
  // With the memory copy gone the fetch falls back to the file, whose four bytes are no picture.
  EXPECT_FALSE(cache->cacheFetch(image(7)));
}

// Takes the stored file away twice: first between two caches, where the second one has no memory
// copy, then under a running cache that does have one.
TEST_F(RemoteImageCacheTest, AnEntryWhoseFileIsGoneIsForgottenAndFetchedAgain) {
  {
    auto cache = RemoteImageCache::create();
    cache->loadImageURLReturnTo(image(9), makeRef<RemoteImageCacheTestReceiver>());
    runUntilIdle(*cache);
    ASSERT_TRUE(std::filesystem::remove(storedFile(*cache, image(9))));
  }
  auto cache = RemoteImageCache::create();
  // Prefetches without a receiver. The entry in the index is not enough to skip it, because its
  // file is gone, so the server is asked a second time.
  cache->cacheImageURL(image(9));
  runUntilIdle(*cache);
  EXPECT_EQ(served(), (std::vector<std::string>{"/img/9", "/img/9"}));
  ASSERT_TRUE(cache->cacheFetch(image(9)));

  // Gone while the cache runs: even with a memory copy the entry goes, from the written index too.
  ASSERT_TRUE(std::filesystem::remove(storedFile(*cache, image(9))));
  EXPECT_FALSE(cache->cacheFetch(image(9)));
  EXPECT_EQ(cache->cache()->count(), 0u);
  // The cache is still alive here, so the index on disk was rewritten when the entry was dropped
  // and not at the end.
  Ref<NSDictionary> written = PropertyListFile::dictionaryWithContentsOfFile(cache->cacheDictionaryPath());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->count(), 0u);
}

// A failed write must not cost the receiver its picture, but nor may the index name a file that
// does not exist.
TEST_F(RemoteImageCacheTest, AnImageThatCannotBeWrittenIsHandedOnButNotIndexed) {
  const std::string caches = ApplicationHome::cachesPath();
  std::filesystem::remove_all(caches);
  // A plain file takes the place of the caches folder, so any write below that path fails whatever
  // rights the user has.
  ASSERT_TRUE(FileData::writeToFile(reinterpret_cast<const uint8_t*>("x"), 1, caches, false));  // no folder there
  auto cache = RemoteImageCache::create();
  auto receiver = makeRef<RemoteImageCacheTestReceiver>();
  cache->loadImageURLReturnTo(image(4), receiver);
  runUntilIdle(*cache);
  EXPECT_EQ(receiver->widths, std::vector<int>{4});
  EXPECT_EQ(cache->cache()->count(), 0u);
  EXPECT_FALSE(cache->containsURL(image(4)));
  cache->cacheImageURL(image(4));  // not stored, so the prefetch runs
  runUntilIdle(*cache);
  // Two hits: the request with a receiver, then the prefetch.
  EXPECT_EQ(served(), (std::vector<std::string>{"/img/4", "/img/4"}));
}

// Four entries: one name leads out of the folder, one leads into a subfolder, one is missing, and
// "junk" is a plain name whose file holds no picture.
TEST_F(RemoteImageCacheTest, IndexEntriesThatNameNoPlainFileAreDroppedAndUndecodableFilesForgotten) {
  const std::string caches = ApplicationHome::cachesPath();
  FileData::writeToFile(reinterpret_cast<const uint8_t*>("junk"), 4, caches + "/junk", false);
  auto index = NSDictionary::dictionaryWithEntries({
      {"http://a.example/up", NSDictionary::dictionaryWithEntries({{"filename", "../outside"}, {"used", NSDate::date()}})},
      {"http://a.example/deep", NSDictionary::dictionaryWithEntries({{"filename", "x/y"}, {"used", NSDate::date()}})},
      {"http://a.example/none", NSDictionary::dictionaryWithEntries({{"used", NSDate::date()}})},
      {"http://a.example/junk", NSDictionary::dictionaryWithEntries({{"filename", "junk"}, {"used", NSDate::date()}})},
  });
  ASSERT_TRUE(PropertyListFile::writeToFileAtomically(index, caches + "/cache.plist", true));
  auto cache = RemoteImageCache::create();
  // The first three are dropped while the index is loaded. "junk" stays for now, as its contents
  // have not been tried yet.
  EXPECT_EQ(cache->cache()->count(), 1u);
  // The failed decoding removes both the entry and its file, as the next two checks show.
  EXPECT_FALSE(cache->cacheFetch(NSURL::URLWithString("http://a.example/junk")));
  EXPECT_EQ(cache->cache()->count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(caches + "/junk"));
}

// A fetch renews "used" without writing the index, so the new stamp reaches the disk only when the
// shared cache is given up.
TEST_F(RemoteImageCacheTest, TheSharedCacheWritesItsIndexWhenItGoes) {
  Ref<RemoteImageCache> shared = RemoteImageCache::sharedCache();
  shared->loadImageURLReturnTo(image(3), makeRef<RemoteImageCacheTestReceiver>());
  runUntilIdle(*shared);
  // Puts 100 s between the stamp of the download and that of the fetch, far more than the 1 s
  // tolerance of the last check.
  time.runFor(100);
  ASSERT_TRUE(shared->cacheFetch(image(3)));  // stamps "used" in memory only
  Ref<NSDate> used = castRef<NSDate>(castRef<NSDictionary>(shared->cache()->objectForKey(image(3)->absoluteString()->utf8()))->objectForKey("used"));
  // The local reference is given up first, or it would keep the cache alive past the reset.
  shared = nullptr;
  RemoteImageCache::resetSharedCache();
  Ref<NSDictionary> written = PropertyListFile::dictionaryWithContentsOfFile(ApplicationHome::cachesPath() + "/cache.plist");
  ASSERT_TRUE(written);
  Ref<NSDictionary> entry = castRef<NSDictionary>(written->objectForKey(image(3)->absoluteString()->utf8()));
  ASSERT_TRUE(entry);
  EXPECT_NEAR(castRef<NSDate>(entry->objectForKey("used"))->timeIntervalSinceDate(used.get()), 0, 1);  // not the 100 s older stamp of the download
}

}  // namespace
