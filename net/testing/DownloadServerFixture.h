/*
 * Prepares bodies and archives in SetUp, registers a handler for each path or pattern and only
 * then starts the server. A test builds an item with song() from the entries that command() and
 * dependency() make, and the requests of its downloads come back to these handlers. Handlers run
 * on the server's threads, while the test reads the counts from its own. installEarlierVersions()
 * puts older copies on disk under the same names, so a test can see whether they were replaced or
 * kept.
 */
#pragma once
// For download tests: a song library fixture with a loopback server that serves a song package
// (audio, chart, artwork, a theme archive whose top folder differs in case), a shared folder's
// archive, damaged and missing files, a body cut in half and one that stalls after its first
// tenth while `onStall` runs (on the server's thread); each path counts its requests.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/Networking/BBHDownloadableItem.h"
#include "net/testing/ServiceSettingsFile.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "songs/testing/SongPackageFixture.h"
#include "songs/testing/ZipArchiveWriter.h"
#include "testing/LoopbackHTTPServer.h"

namespace download_fixture {

namespace fs = std::filesystem;

// Goes through a file because the archive writer takes a path. The file is removed after reading,
// so one scratch path serves several archives in turn.
inline std::string zipBytes(const std::string& scratch, const std::vector<ZipTestEntry>& entries) {
  EXPECT_TRUE(writeZipArchive(scratch, entries));
  std::string bytes = readFileText(scratch);
  fs::remove(scratch);
  return bytes;
}

// Carries nothing but the version, which is 1 in the installed shared folder and 2 in the archive
// served for it.
inline std::string infoPlistText(int version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>kBBHDownloadableItemVersionKey</key>"
         "<integer>" + std::to_string(version) + "</integer></dict></plist>";
}

// Lists directories as well as files, relative to `folder`. A missing folder gives an empty set,
// so tests can compare without checking for it first.
inline std::set<std::string> filesBelow(const std::string& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(entry.path().lexically_relative(folder).string());
  }
  return names;
}

class DownloadServerFixture : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    // An idle transfer fails after 5 seconds here instead of the default 60.
    writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"transferIdleTimeout", 5}}));
    const std::string scratch = home_.path() + "/scratch.zip";
    serve("/song/audio.m4a", std::string(300000, 'a'));
    serve("/song/taptrack.bbh2_track", "chart");
    serve("/song/artwork.png", std::string(20000, 'p'));
    // The extension and the top folder are in capitals, so matching that depends on case shows up.
    serve("/song/Theme.ZIP", zipBytes(scratch, {folderEntry("DEFAULT.bbhTheme/"),
                                                fileEntry("DEFAULT.bbhTheme/theme.plist", "new theme")}));
    serve("/kit/SharedKit-2.zip", zipBytes(scratch, {fileEntry("sharedkit/Info.plist", infoPlistText(2)),
                                                     fileEntry("sharedkit/kit.lua", "new kit")}));
    // A readable archive without Info.plist, so no version can be found in it.
    serve("/kit/no-info.zip", zipBytes(scratch, {fileEntry("sharedkit/kit.lua", "no info")}));
    // Begins with the four signature bytes of a ZIP entry, so a check of those alone would accept
    // it.
    serve("/song/damaged.zip", "PK\x03\x04 not really an archive");
    // A pattern rather than a fixed path, so a test can use several names, each with its own
    // count.
    server.http().Get("/cut/.*", [this](const httplib::Request& request, httplib::Response& response) {
      ++hits[request.path];
      // Announces 100,000 bytes, sends half, then drops the connection.
      response.set_content_provider(100000, "application/octet-stream",
                                    [](size_t offset, size_t, httplib::DataSink& sink) {
                                      // The provider is called again with the offset reached so
                                      // far: at 0 it sends 50,000 bytes, and at 50,000 it returns
                                      // false, which ends the reply short of the announced length.
                                      if (offset >= 50000) return false;
                                      std::string half(50000, 'c');
                                      sink.write(half.data(), half.size());
                                      return true;
                                    });
    });
    server.http().Get("/stalling", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(100000, "application/octet-stream",
                                    [this](size_t offset, size_t, httplib::DataSink& sink) {
                                      // Each call sends 10,000 bytes, so this offset comes up
                                      // after the first tenth has been written. While `onStall`
                                      // blocks, no further bytes go out; when it is unset, the
                                      // body is sent in full.
                                      if (offset == 10000 && onStall) onStall();
                                      std::string tenth(10000, 's');
                                      sink.write(tenth.data(), tenth.size());
                                      return true;
                                    });
    });
    server.http().Get("/missing/.*", [this](const httplib::Request& request, httplib::Response& response) {
      ++hits[request.path];
      response.status = 404;
      // The error page has a body, so a client that ignored the status would store this text as
      // the file.
      response.set_content("<html>not found</html>", "text/html");
    });
    server.start();
  }

  // Registers one fixed body for a path. The handler keeps its own copies of the path and body,
  // because it runs after this call has returned.
  void serve(const std::string& path, std::string body) {
    // Set up front, so a path that was never requested reads as 0.
    hits[path] = 0;
    sizes[path] = body.size();
    server.http().Get(path, [this, path, body](const httplib::Request&, httplib::Response& response) {
      ++hits[path];
      response.set_content(body, "application/octet-stream");
    });
  }

  // A "file:" address is used as it is, and any other path is put on the loopback server. A
  // negative `size` leaves the estimate out, while 0 is passed on as an estimate.
  Ref<NSDictionary> command(const std::string& path, const std::string& filename, long size = -1) {
    auto entry = NSMutableDictionary::dictionaryWithEntries(
        {{kBBHDownloadableItemSourceURLKey, path.starts_with("file:") ? path : server.url(path)},
         {kBBHDownloadableItemPreferredFilenameKey, filename}});
    if (size >= 0) entry->setObjectForKey(NSNumber::numberWithLong(size), kBBHDownloadableItemEstimatedSizeKey);
    return entry;
  }
  // Names the same "SharedKit" folder that installEarlierVersions() fills with version 1, so a
  // `version` of 2 asks for a newer one.
  Ref<NSDictionary> dependency(const std::string& path, int version) {
    return NSDictionary::dictionaryWithEntries({{kBBHDownloadableItemSourceURLKey, server.url(path)},
                                                {kBBHDownloadableItemDependencyKey, "SharedKit"},
                                                {kBBHDownloadableItemVersionKey, version}});
  }
  // The identifier and type match the installed "song-1.track", and version 2 is above the 1
  // written there.
  Ref<BBHDownloadableItem> song(std::initializer_list<Literal> commands) {
    auto item = makeRef<BBHDownloadableItem>(NSDictionary::dictionaryWithEntries(
        {{kBBHDownloadableItemUniqueIdentifierKey, "song-1"}, {kBBHDownloadableItemTypeKey, "track"},
         {kBBHDownloadableItemTitleKey, "New Song"}, {kBBHDownloadableItemVersionKey, 2}}));
    item->setDownloadCommands(NSArray::arrayWithObjects(commands));
    return item;
  }

  // An installed version 1 of the song and of the shared folder.
  void installEarlierVersions() {
    writePackage(documentsTracks(), "song-1", NSDictionary::dictionaryWithEntries({{"kBBHDownloadableItemTitleKey", "Old Song"},
                                                                                   {"kBBHDownloadableItemVersionKey", 1}}));
    // The old texts differ from the served ones, so the content on disk tells which version is
    // installed.
    std::ofstream(documentsTracks() + "/song-1.track/audio.m4a") << "old audio";
    fs::create_directories(documents() + "/SharedKit");
    std::ofstream(documents() + "/SharedKit/Info.plist") << infoPlistText(1);
    std::ofstream(documents() + "/SharedKit/kit.lua") << "old kit";
  }
  std::string temporaryFolder() const { return home_.path() + "/tmp"; }

  VirtualTimeScope time;
  LoopbackHTTPServer server;
  // Atomic counts, because handlers increment them on the server's threads.
  std::map<std::string, std::atomic<int>> hits;
  // Filled by serve() only, so the cut, stalling and missing paths have no entry.
  std::map<std::string, size_t> sizes;
  std::function<void()> onStall;
};

}  // namespace download_fixture
