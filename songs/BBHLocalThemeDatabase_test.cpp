/*
 * Runs the theme database on real archive files placed where the bundle and Documents lists
 * belong. The database reads files only when it is constructed, so each test writes its lists
 * before asking for the shared object. Virtual time lets the removal test step to the delayed
 * store without waiting.
 */
#include "songs/BBHLocalThemeDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

namespace fs = std::filesystem;

class BBHLocalThemeDatabaseTest : public SongPackageFixture {
 protected:
  // The shared object outlives a single test. Dropping it here makes the next test read its own
  // files instead of seeing this one's lists.
  void TearDown() override {
    BBHLocalThemeDatabase::resetSharedDatabase();
    SongPackageFixture::TearDown();
  }
  std::string bundleList() const { return bundle_ + "/Themes/themes"; }
  std::string documentsList() const { return documents() + "/themes"; }

  // Returns void because ASSERT_TRUE leaves the function with a plain return.
  static void writeList(const id& root, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(NSKeyedArchiver::archiveRootObjectToFile(root, path));
  }
};

// Counts notifications and ignores their content, enough to tell one grouped change from one per
// theme.
class ChangeCounter : public NSObject {
 public:
  void observeValueForKeyPathOfObjectChangeContext(std::string_view, NSObject*, NSDictionary*, void*) override {
    ++changes;
  }
  int changes = 0;
};

TEST_F(BBHLocalThemeDatabaseTest, NoListFilesGiveNoThemes) {
  Ref<BBHLocalThemeDatabase> database = BBHLocalThemeDatabase::sharedDatabase();
  EXPECT_EQ(database->themes()->count(), 0u);
  EXPECT_EQ(database->bundledThemes()->count(), 0u);
  EXPECT_EQ(BBHLocalThemeDatabase::sharedDatabase(), database);
}

TEST_F(BBHLocalThemeDatabaseTest, TheApplicationsThemesComeFirst) {
  writeList(NSArray::arrayWithObjects({"Platter", "Retro"}), bundleList());
  writeList(NSArray::arrayWithObjects({"Neon"}), documentsList());
  Ref<BBHLocalThemeDatabase> database = BBHLocalThemeDatabase::sharedDatabase();
  EXPECT_TRUE(database->themes()->isEqual(NSArray::arrayWithObjects({"Platter", "Retro", "Neon"}).get()));
  EXPECT_EQ(database->themes(), database->allThemes());
  EXPECT_EQ(database->bundledThemes()->count(), 2u);
  EXPECT_EQ(database->downloadedThemes()->count(), 1u);
}

TEST_F(BBHLocalThemeDatabaseTest, RemovingDownloadsIsOneChangeAndIsStoredOnTheNextTurn) {
  VirtualTimeScope time;
  writeList(NSArray::arrayWithObjects({"Platter"}), bundleList());
  writeList(NSArray::arrayWithObjects({"Neon", "Gold"}), documentsList());
  Ref<BBHLocalThemeDatabase> database = BBHLocalThemeDatabase::sharedDatabase();
  auto counter = makeRef<ChangeCounter>();
  // Options of 0 ask for no initial notification, so the counter is still 0 when the removal
  // starts.
  KeyValueObserving::addObserverForKeyPathOptionsContext(database.get(), counter.get(), "themes", 0, nullptr);
  database->removeAllDownloads();
  EXPECT_EQ(counter->changes, 1);
  EXPECT_TRUE(database->themes()->isEqual(NSArray::arrayWithObjects({"Platter"}).get()));
  EXPECT_EQ(database->downloadedThemes()->count(), 0u);
  // The setup already wrote this file. Deleting it first means that its presence after the run
  // loop turn can only come from the delayed store.
  fs::remove(documentsList());
  time.runFor(0);
  ASSERT_TRUE(fs::exists(documentsList())) << "stored on the next turn of the loop";
  Ref<NSArray> stored = castRef<NSArray>(NSKeyedUnarchiver::unarchiveObjectWithFile(documentsList()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->count(), 0u);
  // The observer is taken off while it and the database are both still alive.
  KeyValueObserving::removeObserverForKeyPath(database.get(), counter.get(), "themes");
}

TEST_F(BBHLocalThemeDatabaseTest, ADownloadedListOfOtherObjectsReadsAsEmpty) {
  struct Case {
    const char* name;
    id root;
  };
  // The two cases fail at different points: the first is an array holding a class outside the
  // permitted list, so decoding rejects it; the second uses permitted classes, but its root is a
  // dictionary.
  const Case cases[] = {
      {"a chart inside", NSArray::arrayWithObjects({"Neon", id(chart(120, {1}))})},
      {"no array", NSDictionary::dictionaryWithEntries({{"Neon", 1}})},
  };
  for (const Case& c : cases) {
    writeList(c.root, documentsList());
    // Without this the second round would get the object made in the first and never read the new
    // file.
    BBHLocalThemeDatabase::resetSharedDatabase();
    NSLogCapture log;
    EXPECT_EQ(BBHLocalThemeDatabase::sharedDatabase()->themes()->count(), 0u) << c.name;
    EXPECT_TRUE(log.contains("Theme list " + documentsList() + " ignored")) << c.name;
  }
}

}  // namespace
