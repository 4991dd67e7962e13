#include "net/Networking/DownloadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "net/Networking/BBHDownloadableItem.h"
#include "net/Networking/TrackInstall.h"
#include "net/testing/ServiceSettingsFile.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHTrack.h"
#include "songs/testing/SongPackageFixture.h"
#include "songs/testing/ZipArchiveWriter.h"
#include "testing/LoopbackHTTPServer.h"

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

std::string zipBytes(const std::string& scratch, const std::vector<ZipTestEntry>& entries) {
  EXPECT_TRUE(writeZipArchive(scratch, entries));
  std::string bytes = readFileText(scratch);
  fs::remove(scratch);
  return bytes;
}

std::string infoPlistText(int version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>kBBHDownloadableItemVersionKey</key>"
         "<integer>" + std::to_string(version) + "</integer></dict></plist>";
}

std::set<std::string> filesBelow(const std::string& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(entry.path().lexically_relative(folder).string());
  }
  return names;
}

class DownloadPipelineTest : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"transferIdleTimeout", 5}}));
    const std::string scratch = home_.path() + "/scratch.zip";
    serve("/song/audio.m4a", std::string(300000, 'a'));
    serve("/song/taptrack.bbh2_track", "chart");
    serve("/song/artwork.png", std::string(20000, 'p'));
    serve("/song/Theme.ZIP", zipBytes(scratch, {folderEntry("DEFAULT.bbhTheme/"),
                                                fileEntry("DEFAULT.bbhTheme/theme.plist", "new theme")}));
    serve("/kit/SharedKit-2.zip", zipBytes(scratch, {fileEntry("sharedkit/Info.plist", infoPlistText(2)),
                                                     fileEntry("sharedkit/kit.lua", "new kit")}));
    serve("/kit/no-info.zip", zipBytes(scratch, {fileEntry("sharedkit/kit.lua", "no info")}));
    serve("/song/damaged.zip", "PK\x03\x04 not really an archive");
    server.http().Get("/cut/.*", [this](const httplib::Request& request, httplib::Response& response) {
      ++hits[request.path];
      // Announces 100,000 bytes, sends half, then drops the connection.
      response.set_content_provider(100000, "application/octet-stream",
                                    [](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset >= 50000) return false;
                                      std::string half(50000, 'c');
                                      sink.write(half.data(), half.size());
                                      return true;
                                    });
    });
    server.http().Get("/missing/.*", [this](const httplib::Request& request, httplib::Response& response) {
      ++hits[request.path];
      response.status = 404;
      response.set_content("<html>not found</html>", "text/html");
    });
    server.start();
    recorder->home = home_.path();
  }

  void serve(const std::string& path, std::string body) {
    hits[path] = 0;
    sizes[path] = body.size();
    server.http().Get(path, [this, path, body](const httplib::Request&, httplib::Response& response) {
      ++hits[path];
      response.set_content(body, "application/octet-stream");
    });
  }

  Ref<NSDictionary> command(const std::string& path, const std::string& filename, long size = -1) {
    auto entry = NSMutableDictionary::dictionaryWithEntries(
        {{kBBHDownloadableItemSourceURLKey, path.starts_with("file:") ? path : server.url(path)},
         {kBBHDownloadableItemPreferredFilenameKey, filename}});
    if (size >= 0) entry->setObjectForKey(NSNumber::numberWithLong(size), kBBHDownloadableItemEstimatedSizeKey);
    return entry;
  }
  Ref<NSDictionary> dependency(const std::string& path, int version) {
    return NSDictionary::dictionaryWithEntries({{kBBHDownloadableItemSourceURLKey, server.url(path)},
                                                {kBBHDownloadableItemDependencyKey, "SharedKit"},
                                                {kBBHDownloadableItemVersionKey, version}});
  }
  Ref<BBHDownloadableItem> song(std::initializer_list<Literal> commands) {
    auto item = makeRef<BBHDownloadableItem>(NSDictionary::dictionaryWithEntries(
        {{kBBHDownloadableItemUniqueIdentifierKey, "song-1"}, {kBBHDownloadableItemTypeKey, "track"},
         {kBBHDownloadableItemTitleKey, "New Song"}, {kBBHDownloadableItemVersionKey, 2}}));
    item->setDownloadCommands(NSArray::arrayWithObjects(commands));
    return item;
  }

  // Runs the queue to its report, sampling the progress on every turn.
  void run(const Ref<DownloadQueue>& queue) {
    queue->setDelegate(recorder);
    queue->start();
    for (int turn = 0; turn < 2000 && !recorder->ended(); ++turn) {
      progress.push_back(queue->progress());
      time.runFor(0.01);
    }
    ASSERT_TRUE(recorder->ended());
  }

  // An installed version 1 of the song and of the shared folder.
  void installEarlierVersions() {
    writePackage(documentsTracks(), "song-1", NSDictionary::dictionaryWithEntries({{"kBBHDownloadableItemTitleKey", "Old Song"},
                                                                                   {"kBBHDownloadableItemVersionKey", 1}}));
    std::ofstream(documentsTracks() + "/song-1.track/audio.m4a") << "old audio";
    fs::create_directories(documents() + "/SharedKit");
    std::ofstream(documents() + "/SharedKit/Info.plist") << infoPlistText(1);
    std::ofstream(documents() + "/SharedKit/kit.lua") << "old kit";
  }
  std::string temporaryFolder() const { return home_.path() + "/tmp"; }

  VirtualTimeScope time;
  LoopbackHTTPServer server;
  std::map<std::string, std::atomic<int>> hits;
  std::map<std::string, size_t> sizes;
  Ref<DownloadQueueTestRecorder> recorder = makeRef<DownloadQueueTestRecorder>();
  std::vector<float> progress;
};

TEST_F(DownloadPipelineTest, DownloadsASongAndItsDependencyAndInstallsTheSong) {
  installEarlierVersions();
  Ref<BBHDownloadableItem> item =
      song({command("/song/audio.m4a", "audio.m4a"), command("/song/taptrack.bbh2_track", "taptrack.bbh2_track", 5),
            command("/song/artwork.png", "artwork.png", 30000), command("/song/Theme.ZIP", "default.bbhTheme"),
            dependency("/kit/SharedKit-2.zip", 2)});
  const std::string folder = trackDownloadFolder(*item);
  ASSERT_EQ(folder, documentsTracks() + "/song-1.track.download");
  Ref<DownloadQueue> queue = item->downloadToPath(folder);
  // The earlier song stays playable while the new one downloads.
  recorder->onFile = [this] { EXPECT_EQ(readFileText(documentsTracks() + "/song-1.track/audio.m4a"), "old audio"); };
  const NSTimeInterval started = NSDate::date()->timeIntervalSinceReferenceDate();
  run(queue);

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
    EXPECT_TRUE(progress[i] >= progress[i - 1] || progress[i - 1] - progress[i] >= 0.15f) << i;
  }
  EXPECT_EQ(queue->progress(), 1.0f);

  Ref<NSDictionary> info = PropertyListFile::dictionaryWithContentsOfFile(folder + "/info.plist");
  ASSERT_TRUE(info);
  EXPECT_EQ(textOf(castRef<NSString>(info->objectForKey(kBBHDownloadableItemTitleKey))), "New Song");
  Ref<NSDate> dated = castRef<NSDate>(info->objectForKey(kBBHDownloadableItemDownloadDateKey));
  ASSERT_TRUE(dated);
  EXPECT_NEAR(dated->timeIntervalSinceReferenceDate(), started, 1.0);
  EXPECT_EQ(filesBelow(documents() + "/SharedKit"), (std::set<std::string>{"Info.plist", "kit.lua"}));
  EXPECT_EQ(readFileText(documents() + "/SharedKit/kit.lua"), "new kit");

  Ref<BBHTrack> track = installDownloadedTrack(folder);
  ASSERT_TRUE(track);
  EXPECT_EQ(textOf(track->title()), "New Song");
  EXPECT_EQ(track->version(), 2);
  EXPECT_EQ(BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("song-1"_ns), track);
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
    fs::remove_all(documents());
    installEarlierVersions();
    BBHLocalTrackDatabase::resetSharedDatabase();
    recorder->calls.clear();
    for (auto& [path, count] : hits) count = 0;
    Ref<BBHDownloadableItem> item =
        failing.ofDependency
            ? song({dependency(failing.path, 2), command("/song/artwork.png", "artwork.png")})
            : song({command("/song/taptrack.bbh2_track", "taptrack.bbh2_track"), command(failing.path, "audio.m4a"),
                    command("/song/artwork.png", "artwork.png")});
    const std::string folder = trackDownloadFolder(*item);
    run(item->downloadToPath(folder));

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
    EXPECT_FALSE(fs::exists(folder + "/audio.m4a"));
    EXPECT_TRUE(filesBelow(temporaryFolder()).empty());
  }
}

TEST_F(DownloadPipelineTest, AFolderThatIsNoSongIsNotInstalled) {
  installEarlierVersions();
  const std::string folder = documentsTracks() + "/song-1.track.download";
  fs::create_directories(folder);
  std::ofstream(folder + "/audio.m4a") << "new audio";
  EXPECT_FALSE(installDownloadedTrack(folder));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(readFileText(documentsTracks() + "/song-1.track/audio.m4a"), "old audio");
  Ref<BBHTrack> kept = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("song-1"_ns);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->version(), 1);
}

}  // namespace
