/*
 * Checks a listing entry in two steps: first its attribute accessors and the rule for which
 * entries get a folder, then what `downloadToPath` queues and leaves on disk. The fixture fakes
 * installed packages under a temporary home, builds command dictionaries and reads the queue back
 * as paths relative to that home. The queue comes back unstarted, so the command test looks just
 * at its entries and the disk. The last test starts a queue without entries and runs virtual time
 * to see that it settles by itself.
 */
#include "net/Networking/BBHDownloadableItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/Networking/DownloadQueue.h"
#include "net/Networking/TrackInstall.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

namespace fs = std::filesystem;

// A nil value becomes "(nil)", so a missing string fails a comparison with readable text instead
// of a null dereference.
std::string text(const Ref<NSString>& value) { return value ? value->utf8() : "(nil)"; }

TEST(BBHDownloadableItem, AccessorsReadAndWriteTheirKeys) {
  auto item = makeRef<BBHDownloadableItem>();
  // A mutable string goes in and is changed afterwards; reading back "Song" shows that the setter
  // stored a copy.
  auto title = NSMutableString::stringWithString("Song"_ns);
  item->setTitle(title);
  title->appendString(" changed");
  EXPECT_EQ(text(item->title()), "Song");
  item->setTitle(nullptr);
  // The raw dictionary is checked to see that the key itself is gone, not just that the getter
  // gives nothing.
  EXPECT_FALSE(item->attributes()->objectForKey(kBBHDownloadableItemTitleKey));
  EXPECT_EQ(item->version(), 0);
  item->setVersion(7);
  EXPECT_EQ(item->version(), 7);
  // A version stored as text is read as a number too: "12" gives 12.
  item->attributes()->setObjectForKey("12"_ns, kBBHDownloadableItemVersionKey);
  EXPECT_EQ(item->version(), 12);

  // The key holds a string here, but one that does not form a URL, so the getter must give nil.
  item->attributes()->setObjectForKey("not a url at all \x01"_ns, kBBHDownloadableItemIconURLStringKey);
  EXPECT_FALSE(item->downloadIconURL());
  item->setDownloadIconURL(NSURL::URLWithString("http://127.0.0.1/icon.png"));
  EXPECT_EQ(text(item->downloadIconURL()->absoluteString()), "http://127.0.0.1/icon.png");
  item->setDownloadIconURL(nullptr);
  EXPECT_FALSE(item->attributes()->objectForKey(kBBHDownloadableItemIconURLStringKey));

  item->attributes()->setObjectForKey("one"_ns, kBBHDownloadableItemCommandsKey);
  EXPECT_FALSE(item->downloadCommands());
  // This writes the same key as `setDownloadCommands`, so the array replaces the string that was
  // refused above.
  item->setSourceURLs(NSArray::arrayWithObjects({"a", "b"}));
  EXPECT_EQ(item->downloadCommands()->count(), 2u);

  item->setUniqueIdentifier("song-9"_ns);
  EXPECT_EQ(text(item->recommendedPathForStorageFolder("/songs"_ns)), "/songs/song-9");
}

// Both the identifier and the type must be plain names. A parent reference, a slash, an empty
// type, a lone dot or a nil identifier each refuse the folder, even when the other value is fine.
TEST(BBHDownloadableItem, OnlyPlainIdsAndTypesGetADownloadFolder) {
  TemporaryHome home;
  struct Case {
    const char* id;
    const char* type;
    bool folder;
  };
  for (const Case& named : std::vector<Case>{{"song-1", "track", true}, {"..", "track", false}, {"a/b", "track", false},
                                             {"song-1", "", false}, {"song-1", ".", false}, {nullptr, "track", false}}) {
    auto item = makeRef<BBHDownloadableItem>();
    if (named.id) item->setUniqueIdentifier(NSString::stringWithUTF8String(named.id));
    item->setType(NSString::stringWithUTF8String(named.type));
    // An empty path is the refusal. The message names the id and type because all cases share this
    // line.
    EXPECT_EQ(!trackDownloadFolder(*item).empty(), named.folder) << (named.id ? named.id : "nil") << " " << named.type;
  }
}

class ItemDownloadTest : public ::testing::Test {
 protected:
  std::string documents() const { return ApplicationHome::documentsPath(); }
  // Fakes an installed shared package: a folder under Documents whose plist holds just the version
  // that a dependency command is compared with.
  void installShared(const std::string& name, int version) {
    fs::create_directories(documents() + "/" + name);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the code under test reads it.
    std::ofstream(documents() + "/" + name + "/Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>kBBHDownloadableItemVersionKey</key><integer>"
        << version << "</integer></dict></plist>";
  }
  // A plain file command has a filename and no dependency key. The address is mere data, as no
  // test here starts a queue with entries.
  static Ref<NSDictionary> file(const char* name) {
    return NSDictionary::dictionaryWithEntries({{kBBHDownloadableItemSourceURLKey, "http://127.0.0.1:9/f"},
                                                {kBBHDownloadableItemPreferredFilenameKey, name}});
  }
  static Ref<NSDictionary> shared(const char* name, int version) {
    return NSDictionary::dictionaryWithEntries({{kBBHDownloadableItemSourceURLKey, "http://127.0.0.1:9/d.zip"},
                                                {kBBHDownloadableItemDependencyKey, name},
                                                {kBBHDownloadableItemVersionKey, version}});
  }
  std::vector<std::string> destinations(const DownloadQueue& queue) const {
    std::vector<std::string> paths;
    for (const id& entry : *queue.downloads()) {
      // The home path is cut off by length, not compared, so each destination must lie under the
      // home: "<home>/item/audio.m4a" becomes "/item/audio.m4a".
      paths.push_back(castRef<NSString>(castRef<NSDictionary>(entry)->objectForKey("destinationPath"))->utf8().substr(
          home.path().size()));
    }
    return paths;
  }

  TemporaryHome home;
  VirtualTimeScope time;
};

TEST_F(ItemDownloadTest, CommandsBecomeEntriesAndUnsafeOrCurrentOnesAreSkipped) {
  installShared("Current", 2);
  installShared("Older", 1);
  // This folder has no Info.plist, so there is no installed version to compare with; the next line
  // puts a plain file where a shared folder would be. Both must be left alone although version 9
  // is asked for.
  fs::create_directories(documents() + "/Unreadable");
  std::ofstream(documents() + "/AFile") << "not a folder";
  const std::string folder = home.path() + "/item";
  fs::create_directories(folder);
  std::ofstream(folder + "/stale.txt") << "from an earlier try";

  auto item = makeRef<BBHDownloadableItem>(NSDictionary::dictionaryWithEntries({{kBBHDownloadableItemTitleKey, "T"}}));
  // Three of these twelve commands survive. Four filenames are refused, as are the string and the
  // ".." dependency. "Missing" is queued because nothing is installed, and "Older" because 1 is
  // below 3; "Current" already has the 2 it asks for.
  item->setDownloadCommands(NSArray::arrayWithObjects(
      {file("audio.m4a"), file("../escape"), file("."), file(""), file("a/b"), "not a command", shared("..", 9),
       shared("Missing", 1), shared("AFile", 9), shared("Current", 2), shared("Unreadable", 9), shared("Older", 3)}));
  Ref<DownloadQueue> queue = item->downloadToPath(folder);

  // Entries keep the order of the commands. A dependency goes to "<name>.download/<name>", beside
  // the installed folder and not into it.
  EXPECT_EQ(destinations(*queue), (std::vector<std::string>{"/item/audio.m4a", "/Documents/Missing.download/Missing",
                                                            "/Documents/Older.download/Older"}));
  // The older shared folder stays in use until its replacement is complete.
  EXPECT_TRUE(fs::exists(documents() + "/Older/Info.plist"));
  EXPECT_FALSE(fs::exists(folder + "/stale.txt"));
  EXPECT_TRUE(fs::exists(folder + "/info.plist"));
}

TEST_F(ItemDownloadTest, AnItemWithoutCommandsNeverReportsAndLeavesOnlyItsInfo) {
  auto item = makeRef<BBHDownloadableItem>();
  const std::string folder = home.path() + "/empty";
  Ref<DownloadQueue> queue = item->downloadToPath(folder);
  EXPECT_EQ(queue->downloads()->count(), 0u);
  queue->start();
  // Virtual time moves on so that anything scheduled by the start would run before the checks.
  time.runFor(1);
  EXPECT_EQ(queue->progress(), 1.0f);
  EXPECT_EQ(queue->oldprogress(), 1.0f);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Comparing the whole listing, not just one name, shows that nothing else was left in the
  // folder.
  EXPECT_EQ(names, std::vector<std::string>{"info.plist"});
  // The weak handle tells whether something besides this local reference still owns the started
  // queue.
  Weak<DownloadQueue> released(queue);
  queue = nullptr;
  EXPECT_FALSE(released.lock());  // it will never report, so it does not keep itself
}

}  // namespace
