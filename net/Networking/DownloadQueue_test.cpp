/*
 * Runs whole download queues against the fixture's server in virtual time, from the queued
 * commands to the files left on disk. A recorder set as the queue's delegate turns each report
 * into a line of text, and a run is over once the last line is "finish" or "abort". The tests then
 * compare these lines, the server's hit counts and the folders below the home with what a
 * complete, a failed or a stalled download has to leave behind. Installing the song is a separate
 * step after the queue has finished, so the two are checked one after the other.
 */
#include "net/Networking/DownloadQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "net/Networking/TrackInstall.h"
#include "net/testing/DownloadServerFixture.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSThreadPerformAdditions.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHTrack.h"

// Records the queue's reports: each file's address path and destination below the home.
class DownloadQueueTestRecorder : public NSObject, public DownloadQueueDelegate {
  BOPBOP_CLASS(DownloadQueueTestRecorder, NSObject)

  std::string home;
  std::vector<std::string> calls;
  Ref<NSError> error;
  std::function<void()> onFile;

  bool ended() const { return !calls.empty() && (calls.back() == "finish" || calls.back() == "abort"); }
  void downloadQueueDidDownloadURLToDestinationPath(DownloadQueue*, NSString* url, NSString* path) override {
    std::string address = url->utf8();
    calls.push_back(address.substr(address.find('/', 8)) + " -> " + path->utf8().substr(home.size()));
    // Runs inside the queue's own report, while later files are still to come, which lets a test
    // look at the disk in the middle of a download.
    if (onFile) onFile();
  }
  void downloadQueueDidFinish(DownloadQueue*) override { calls.push_back("finish"); }
  void downloadQueueDidAbortError(DownloadQueue*, NSError* failure) override {
    calls.push_back("abort");
    error = Ref<NSError>(failure);
  }
};

BOPBOP_REGISTER(DownloadQueueTestRecorder) {}

namespace {

namespace fs = std::filesystem;
using namespace download_fixture;

class DownloadPipelineTest : public DownloadServerFixture {
 protected:
  void SetUp() override {
    DownloadServerFixture::SetUp();
    // Has to be set before a queue runs, because the recorder cuts this length off each reported
    // destination.
    recorder->home = home_.path();
  }

  // Runs the queue to its report, sampling the progress on every turn.
  void run(const Ref<DownloadQueue>& queue) {
    queue->setDelegate(recorder);
    queue->start();
    // At most 2000 turns of 0.01 s, or 20 s of virtual time, so a queue that never reports fails
    // the assertion below instead of hanging the test. Progress is read before time moves, so the
    // first sample shows the queue just after its start.
    for (int turn = 0; turn < 2000 && !recorder->ended(); ++turn) {
      progress.push_back(queue->progress());
      time.runFor(0.01);
    }
    // A fatal failure here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(recorder->ended());
  }

  Ref<DownloadQueueTestRecorder> recorder = makeRef<DownloadQueueTestRecorder>();
  std::vector<float> progress;
};

TEST_F(DownloadPipelineTest, DownloadsASongAndItsDependencyAndInstallsTheSong) {
  installEarlierVersions();
  // Theme.ZIP shows that the zip check ignores case, as default.bbhTheme ends up a folder with
  // theme.plist in it. SharedKit-2.zip is installed as SharedKit, without the "-2".
  Ref<BBHDownloadableItem> item =
      song({command("/song/audio.m4a", "audio.m4a"), command("/song/taptrack.bbh2_track", "taptrack.bbh2_track", 5),
            command("/song/artwork.png", "artwork.png", 30000), command("/song/Theme.ZIP", "default.bbhTheme"),
            dependency("/kit/SharedKit-2.zip", 2)});
  const std::string folder = trackDownloadFolder(*item);
  ASSERT_EQ(folder, documentsTracks() + "/song-1.track.download");
  Ref<DownloadQueue> queue = item->downloadToPath(folder);
  // The earlier song stays playable while the new one downloads.
  recorder->onFile = [this] { EXPECT_EQ(readFileText(documentsTracks() + "/song-1.track/audio.m4a"), "old audio"); };
  // Read right before the run, since the date in info.plist may differ from it by one second at
  // most.
  const NSTimeInterval started = NSDate::date()->timeIntervalSinceReferenceDate();
  run(queue);

  // Reports come in the order of the commands. The dependency is reported with its install path,
  // not with the SharedKit.download folder that it was fetched into.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{
                                 "/song/audio.m4a -> /Documents/Tracks/song-1.track.download/audio.m4a",
                                 "/song/taptrack.bbh2_track -> /Documents/Tracks/song-1.track.download/taptrack.bbh2_track",
                                 "/song/artwork.png -> /Documents/Tracks/song-1.track.download/artwork.png",
                                 "/song/Theme.ZIP -> /Documents/Tracks/song-1.track.download/default.bbhTheme",
                                 "/kit/SharedKit-2.zip -> /Documents/SharedKit",
                                 "finish"}));
  EXPECT_EQ(queue->totalBytesLoaded(), int32_t(sizes["/song/audio.m4a"] + sizes["/song/taptrack.bbh2_track"] +
                                               sizes["/song/artwork.png"] + sizes["/song/Theme.ZIP"] +
                                               sizes["/kit/SharedKit-2.zip"]));
  ASSERT_FALSE(progress.empty());
  for (size_t i = 1; i < progress.size(); ++i) {
    // Progress may rise freely but fall only by 0.15 or more: a step from 0.50 to 0.40 fails here,
    // a step from 0.50 to 0.30 passes.
    EXPECT_TRUE(progress[i] >= progress[i - 1] || progress[i - 1] - progress[i] >= 0.15f) << i;
  }
  EXPECT_EQ(queue->progress(), 1.0f);

  // None of the commands names info.plist, yet it lies beside the fetched files once the queue has
  // finished, with the song's title and the download date.
  Ref<NSDictionary> info = PropertyListFile::dictionaryWithContentsOfFile(folder + "/info.plist");
  ASSERT_TRUE(info);
  EXPECT_EQ(textOf(castRef<NSString>(info->objectForKey(kBBHDownloadableItemTitleKey))), "New Song");
  Ref<NSDate> dated = castRef<NSDate>(info->objectForKey(kBBHDownloadableItemDownloadDateKey));
  ASSERT_TRUE(dated);
  EXPECT_NEAR(dated->timeIntervalSinceReferenceDate(), started, 1.0);
  // Exactly the new archive's two files, with its top folder hoisted away: the folder is exchanged
  // as a whole and not merged into the old one.
  EXPECT_EQ(filesBelow(documents() + "/SharedKit"), (std::set<std::string>{"Info.plist", "kit.lua"}));
  EXPECT_EQ(readFileText(documents() + "/SharedKit/kit.lua"), "new kit");

  // Up to here the new song sits in its .download folder. This call puts it in place of version 1
  // and returns the same track that the shared database then gives for the id.
  Ref<BBHTrack> track = installDownloadedTrack(folder);
  ASSERT_TRUE(track);
  EXPECT_EQ(textOf(track->title()), "New Song");
  EXPECT_EQ(track->version(), 2);
  EXPECT_EQ(BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("song-1"_ns), track);
  // The list has no song-1.track.download, so the folder was moved and not copied.
  EXPECT_EQ(filesBelow(documentsTracks()), (std::set<std::string>{"song-1.track", "song-1.track/info.plist",
                                                                  "song-1.track/audio.m4a", "song-1.track/taptrack.bbh2_track",
                                                                  "song-1.track/artwork.png", "song-1.track/default.bbhTheme",
                                                                  "song-1.track/default.bbhTheme/theme.plist"}));
  EXPECT_EQ(readFileText(documentsTracks() + "/song-1.track/audio.m4a"), std::string(300000, 'a'));
  EXPECT_TRUE(filesBelow(temporaryFolder()).empty());
  EXPECT_FALSE(fs::exists(documents() + "/SharedKit.download"));
}

struct FailingDownload {
  std::string name;
  // Picks the order of the queue. A failing dependency comes first, with the artwork after it; a
  // failing song file stands between the taptrack, which succeeds, and the artwork, which must not
  // be requested.
  bool ofDependency;
  std::string path;  // the failing file's address
};

TEST_F(DownloadPipelineTest, AFailedFileAbortsAndKeepsTheEarlierVersions) {
  const std::vector<FailingDownload> cases = {
      {"song_file_not_found", false, "/missing/audio.m4a"},
      {"song_file_cut_mid_body", false, "/cut/audio.m4a"},
      {"song_file_by_file_url", false, "file:///etc/hostname"},
      {"song_archive_damaged", false, "/song/damaged.zip"},
      {"dependency_not_found", true, "/missing/kit.zip"},
      {"dependency_cut_mid_body", true, "/cut/kit.zip"},
      {"dependency_without_info", true, "/kit/no-info.zip"},
  };
  for (const auto& failing : cases) {
    SCOPED_TRACE(failing.name);
    // Each case starts again from the earlier versions, so that nothing a previous case left on
    // disk or in the database can count in this one.
    fs::remove_all(documents());
    installEarlierVersions();
    BBHLocalTrackDatabase::resetSharedDatabase();
    // With the previous case's "abort" still in the list, ended() would be true at once and run()
    // would return without giving the queue a turn.
    recorder->calls.clear();
    for (auto& [path, count] : hits) count = 0;
    Ref<BBHDownloadableItem> item =
        failing.ofDependency
            ? song({dependency(failing.path, 2), command("/song/artwork.png", "artwork.png")})
            : song({command("/song/taptrack.bbh2_track", "taptrack.bbh2_track"), command(failing.path, "audio.m4a"),
                    command("/song/artwork.png", "artwork.png")});
    const std::string folder = trackDownloadFolder(*item);
    run(item->downloadToPath(folder));

    // A failing dependency is the first file, so "abort" stands alone; in the song cases the
    // taptrack has been placed and reported before it.
    std::vector<std::string> expected = {"abort"};
    if (!failing.ofDependency) {
      expected.insert(expected.begin(), "/song/taptrack.bbh2_track -> /Documents/Tracks/song-1.track.download/taptrack.bbh2_track");
    }
    EXPECT_EQ(recorder->calls, expected);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(hits["/song/artwork.png"], 0);  // nothing is fetched after the failure
    EXPECT_EQ(readFileText(documentsTracks() + "/song-1.track/audio.m4a"), "old audio");
    EXPECT_EQ(readFileText(documents() + "/SharedKit/kit.lua"), "old kit");
    EXPECT_EQ(filesBelow(documents() + "/SharedKit"), (std::set<std::string>{"Info.plist", "kit.lua"}));
    EXPECT_FALSE(fs::exists(documents() + "/SharedKit.download"));
    // The song cases all save to audio.m4a, the damaged archive included, so this one path shows
    // that a failed file leaves nothing at its destination.
    EXPECT_FALSE(fs::exists(folder + "/audio.m4a"));
    EXPECT_TRUE(filesBelow(temporaryFolder()).empty());
  }
}

TEST_F(DownloadPipelineTest, ProgressIsWholeUntilTheReplyTellsItsLengthThenShowsTheDrop) {
  Ref<DownloadQueue> queue = DownloadQueue::queue();
  // With no estimated size in the entry, the estimate goes by the address: 4,096,000 bytes for
  // .m4a, 100,000 for .png.
  EXPECT_EQ(DownloadQueue::estimatedBytesForDownload(NSDictionary::dictionaryWithEntries({{"sourceURL", "http://h/a.m4a"}})), 4096000);
  EXPECT_EQ(DownloadQueue::estimatedBytesForDownload(NSDictionary::dictionaryWithEntries({{"sourceURL", "http://h/a.png"}})), 100000);
  queue->queueURLDestinationPathEstimatedSize(NSString::stringWithUTF8String(server.url("/stalling")),
                                              home_.path() + "/stalled", nullptr);
  EXPECT_EQ(queue->progress(), 0.0f);  // nothing loaded of an estimated 100,000 bytes
  queue->setDelegate(recorder);
  queue->start();
  EXPECT_EQ(queue->progress(), 1.0f);  // no reply yet: nothing known remains
  // While the transfer is in flight virtual time stands still: the stalled server looks in.
  float midway = 1.0f;
  // Called while the transfer is held up, so the queue is read through the main thread, waiting
  // for each answer. The loop ends when the value leaves 1.0, which takes a reply that has told
  // its length.
  onStall = [&] {
    while (midway == 1.0f) NSThreadPerformAdditions::performBlockOnMainThread([&] { midway = queue->progress(); }, true);
  };
  for (int turn = 0; turn < 10 && !recorder->ended(); ++turn) time.runFor(1);
  // 0.1 is 10,000 of the 100,000 bytes that the total below confirms. The fall from 1.0 is far
  // beyond 0.15, so it shows.
  EXPECT_FLOAT_EQ(midway, 0.1f);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"/stalling -> /stalled", "finish"}));
  EXPECT_EQ(queue->progress(), 1.0f);
  EXPECT_EQ(queue->totalBytesLoaded(), 100000);
}

TEST_F(DownloadPipelineTest, AFolderThatIsNoSongIsNotInstalled) {
  installEarlierVersions();
  const std::string folder = documentsTracks() + "/song-1.track.download";
  fs::create_directories(folder);
  std::ofstream(folder + "/audio.m4a") << "new audio";
  // The folder holds audio and nothing else, so it makes no track: the call returns null and
  // removes the folder, and the earlier song is not touched.
  EXPECT_FALSE(installDownloadedTrack(folder));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(readFileText(documentsTracks() + "/song-1.track/audio.m4a"), "old audio");
  Ref<BBHTrack> kept = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("song-1"_ns);
  ASSERT_TRUE(kept);
  // Version 1 is the earlier song; a successful install gives version 2, as in the first test.
  EXPECT_EQ(kept->version(), 1);
}

}  // namespace
