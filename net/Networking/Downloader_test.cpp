/*
 * Checks what a downloader leaves behind for a whole reply and for a refused, cut, oversized or
 * unwritable one, then how the two queue classes report and cancel. One watcher serves as delegate
 * for all of them: it counts the ends a downloader sends and logs the queues' reports as text.
 * Time is virtual, so the helpers move it on in whole seconds until the download has finished or
 * the queue has reported, with a limit on the turns. The server, its hit counts and the home
 * folder come from the fixture.
 */
#include "net/Networking/Downloader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "net/Networking/BBHDownloadQueue.h"
#include "net/Networking/DownloadQueue.h"
#include "net/testing/DownloadServerFixture.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

// The downloader's delegate and the earlier queue's: counts the ends and records the reports.
class DownloaderTestWatcher : public NSObject, public BBHDownloadQueueDelegate, public DownloadQueueDelegate {
  BOPBOP_CLASS(DownloaderTestWatcher, NSObject)

  int ends = 0;
  Ref<NSData> body;
  std::vector<std::string> calls;

  // Reached by its selector, not by a direct call; a downloader that reported its end twice would
  // leave a count of 2.
  void downloadDone() { ++ends; }
  void downloadDoneWithData(const Ref<NSData>& data) {
    ++ends;
    body = data;
  }
  bool ended() const { return !calls.empty() && (calls.back() == "finish" || calls.back() == "abort"); }

  void downloadQueueDidDownloadURLToDestinationPath(BBHDownloadQueue*, NSString* url, NSString* path) override {
    // The suffix records whether the destination exists at the moment of the report. The earlier
    // queue announces a file before moving it there, so the expected entry has no suffix.
    calls.push_back("file " + url->lastPathComponent()->utf8() + " " + path->lastPathComponent()->utf8() +
                    (std::filesystem::exists(path->utf8()) ? " (already there)" : ""));
  }
  void downloadQueueDidDownloadURLReceivingData(BBHDownloadQueue*, NSString* url, NSData* data) override {
    calls.push_back("data " + url->lastPathComponent()->utf8() + " " + std::to_string(data->length()));
  }
  void downloadQueueDidFinish(BBHDownloadQueue*) override { calls.push_back("finish"); }
  void downloadQueueDidAbortError(BBHDownloadQueue*, NSError*) override { calls.push_back("abort"); }
  // Both queue classes use the same callback names, and the type of the first parameter alone
  // tells the overloads apart.
  void downloadQueueDidDownloadURLToDestinationPath(DownloadQueue*, NSString* url, NSString*) override {
    calls.push_back("file " + url->lastPathComponent()->utf8());
  }
  void downloadQueueDidFinish(DownloadQueue*) override { calls.push_back("finish"); }
  void downloadQueueDidAbortError(DownloadQueue*, NSError*) override { calls.push_back("abort"); }
};

BOPBOP_REGISTER(DownloaderTestWatcher) {
  // A downloader sends its selector only if the delegate responds to it, so without these names
  // `ends` would stay 0. The colon marks the form that takes an object.
  cls.method<&DownloaderTestWatcher::downloadDone>("downloadDone");
  cls.method<&DownloaderTestWatcher::downloadDoneWithData>("downloadDoneWithData:");
}

namespace {

namespace fs = std::filesystem;
using namespace download_fixture;

class DownloaderTest : public DownloadServerFixture {
 protected:
  Ref<Downloader> download(const std::string& address, const std::string& file) {
    auto url = NSString::stringWithUTF8String(address.find(':') == std::string::npos ? server.url(address) : address);
    Ref<Downloader> downloader = Downloader::downloadURLToDelegateSelector(url, file, watcher, Selector("downloadDone"));
    // At most ten virtual seconds; if the download is still not finished then, the caller's check
    // of finished() fails.
    for (int turn = 0; turn < 10 && !downloader->finished(); ++turn) time.runFor(1);
    return downloader;
  }
  void runUntilReported() {
    for (int turn = 0; turn < 20 && !watcher->ended(); ++turn) time.runFor(1);
  }

  // Held by the fixture because a downloader keeps only a weak reference to its delegate.
  Ref<DownloaderTestWatcher> watcher = makeRef<DownloaderTestWatcher>();
};

TEST_F(DownloaderTest, AWholeReplyIsWrittenAndReportedOnce) {
  const std::string file = home_.path() + "/artwork.png";
  Ref<Downloader> downloader = download("/song/artwork.png", file);
  EXPECT_TRUE(downloader->finished());
  EXPECT_FALSE(downloader->failed());
  EXPECT_EQ(watcher->ends, 1);
  EXPECT_EQ(downloader->expectedBytes(), 20000);
  EXPECT_EQ(downloader->loadedBytes(), 20000);
  EXPECT_EQ(downloader->getProgress(), 1.0f);
  EXPECT_EQ(readFileText(file), std::string(20000, 'p'));
}

TEST_F(DownloaderTest, ARefusedOrBrokenReplyFailsAndWritesNoFile) {
  struct Case {
    const char* name;
    std::string address;
    long cap;  // the download length of the settings, 0 for the default
  };
  // The last case asks for the 20,000 bytes that the test above loads without trouble, now with a
  // cap of 1,000, so the cap alone makes it fail.
  const std::vector<Case> cases = {
      {"not_found", "/missing/audio.m4a", 0},      {"cut_mid_body", "/cut/audio.m4a", 0},
      {"file_url", "file:///etc/hostname", 0},      {"no_url", "no url: at all", 0},
      {"over_the_cap", "/song/artwork.png", 1000},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.name);
    // Written before the download, since a downloader reads its limits when it is constructed. An
    // empty dictionary brings back the default, so one case's cap does not reach the next.
    writeServiceSettingsFile(failing.cap ? NSDictionary::dictionaryWithEntries({{"maximumDownloadLength", failing.cap}})
                                         : NSDictionary::dictionary());
    watcher->ends = 0;
    const std::string file = home_.path() + "/" + failing.name;
    Ref<Downloader> downloader = download(failing.address, file);
    EXPECT_TRUE(downloader->finished());
    EXPECT_TRUE(downloader->failed());
    EXPECT_TRUE(downloader->error());
    EXPECT_EQ(watcher->ends, 1);
    EXPECT_FALSE(fs::exists(file));
  }
}

// A full disk shows as a failed write: the file size limit makes write() fail with EFBIG.
TEST_F(DownloaderTest, AFullDiskFailsTheDownloadInADeathTestChild) {
  // This style starts the test program afresh for the child instead of going on in a bare fork,
  // which matters in a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = home_.path() + "/audio.m4a";
  auto downloadWithFullDisk = [&] {
    // By default SIGXFSZ would kill the process at the limit; ignored, it lets write() return an
    // error that the downloader can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // 65,536 bytes, well below the 300,000 of audio.m4a. The limit holds for the whole process,
    // and a lowered hard limit cannot be raised again without privilege, hence the child.
    rlimit limit{64 << 10, 64 << 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Ref<Downloader> downloader = download("/song/audio.m4a", file);
    // The exit code carries the verdict to the parent: 0 only if the download failed, was reported
    // once and left no file.
    std::exit(downloader->failed() && watcher->ends == 1 && !fs::exists(file) ? 0 : 1);
  };
  EXPECT_EXIT(downloadWithFullDisk(), testing::ExitedWithCode(0), "");
}

TEST_F(DownloaderTest, TheEarlierQueueAnnouncesThenMovesFilesAndHandsOverBytes) {
  Ref<BBHDownloadQueue> queue = BBHDownloadQueue::queue();
  // The entry with a path is reported as a file and moved there; the one without a path hands its
  // bytes to the delegate.
  queue->queueURLDestinationPath(NSString::stringWithUTF8String(server.url("/song/artwork.png")), home_.path() + "/art.png");
  queue->queueURL(NSString::stringWithUTF8String(server.url("/song/taptrack.bbh2_track")));
  queue->setDelegate(watcher);
  queue->start();
  runUntilReported();
  EXPECT_EQ(watcher->calls, (std::vector<std::string>{"file artwork.png art.png", "data taptrack.bbh2_track 5", "finish"}));
  EXPECT_EQ(fs::file_size(home_.path() + "/art.png"), 20000u);

  // The old "finish" has to go, or runUntilReported() would return before the second queue had a
  // turn.
  watcher->calls.clear();
  Ref<BBHDownloadQueue> failing = BBHDownloadQueue::queue();
  failing->queueURL(NSString::stringWithUTF8String(server.url("/missing/list")));
  failing->queueURL(NSString::stringWithUTF8String(server.url("/song/artwork.png")));
  failing->setDelegate(watcher);
  failing->start();
  runUntilReported();
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"abort"});
  EXPECT_EQ(hits["/song/artwork.png"], 1);  // the first queue's only
}

TEST_F(DownloaderTest, CancellingAQueueReportsNothingAndLeavesNoTemporaryFile) {
  Ref<DownloadQueue> queue = DownloadQueue::queue();
  queue->queueURLDestinationPathEstimatedSize(NSString::stringWithUTF8String(server.url("/song/audio.m4a")),
                                              home_.path() + "/audio.m4a", nullptr);
  queue->queueURLDestinationPathEstimatedSize(NSString::stringWithUTF8String(server.url("/song/artwork.png")),
                                              home_.path() + "/artwork.png", nullptr);
  queue->setDelegate(watcher);
  queue->start();
  // No virtual time has passed since the start, so the first transfer is under way and the second
  // file is still waiting; both are dropped.
  queue->cancelAllDownloads();
  // Gives a late callback two seconds to show itself before the log is checked.
  time.runFor(2);
  EXPECT_TRUE(watcher->calls.empty());
  EXPECT_EQ(queue->downloads()->count(), 0u);
  EXPECT_TRUE(filesBelow(home_.path() + "/tmp").empty());
  EXPECT_FALSE(fs::exists(home_.path() + "/audio.m4a"));
  Weak<DownloadQueue> released(queue);
  queue = nullptr;
  EXPECT_FALSE(released.lock());  // a cancelled queue no longer keeps itself
}

}  // namespace
