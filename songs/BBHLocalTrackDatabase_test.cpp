#include "songs/BBHLocalTrackDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/NSLogCapture.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

namespace fs = std::filesystem;

Ref<NSNumber> level(int value) { return NSNumber::numberWithInt(value); }

std::vector<std::string> titlesOf(const Ref<NSArray>& tracks) {
  std::vector<std::string> titles;
  for (const id& track : *tracks) titles.push_back(castRef<BBHTrack>(track)->title()->utf8());
  return titles;
}

using BBHLocalTrackDatabaseTest = SongPackageFixture;

TEST_F(BBHLocalTrackDatabaseTest, ListsBundledSongsThenDownloadsAndSkipsFoldersThatAreNoSong) {
  writePackage(bundleTracks(), "b", infoWithLevels("bundle b", {1}));
  writePackage(bundleTracks(), "a", infoWithLevels("bundle a", {1}));
  writePackage(bundleTracks(), "broken", nullptr);
  writePackage(documentsTracks(), "a", infoWithLevels("download a", {1}));
  writePackage(documentsTracks(), "c", infoWithLevels("download c", {1}));
  fs::create_directories(documentsTracks() + "/d.track.download");
  std::ofstream(documentsTracks() + "/notes.txt") << "not a package";
  NSLogCapture log;
  Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
  EXPECT_EQ(titlesOf(library->tracks()),
            (std::vector<std::string>{"bundle a", "bundle b", "download a", "download c"}));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("broken.track skipped: no readable info.plist"), std::string::npos);
  EXPECT_EQ(library->trackForUniqueID("a"_ns)->title()->utf8(), "bundle a") << "the bundled song wins";
  EXPECT_EQ(library->trackForUniqueID("c"_ns)->title()->utf8(), "download c");
  EXPECT_FALSE(library->trackForUniqueID("broken"_ns));
  EXPECT_FALSE(library->trackForUniqueID(nullptr));
  EXPECT_EQ(BBHLocalTrackDatabase::sharedDatabase(), library);
}

TEST_F(BBHLocalTrackDatabaseTest, AnEmptyHomeAndBundleGiveAnEmptyLibrary) {
  EXPECT_EQ(BBHLocalTrackDatabase::sharedDatabase()->tracks()->count(), 0u);
}

TEST_F(BBHLocalTrackDatabaseTest, SongsOfALevelEndWithItsLastBossSong) {
  writePackage(bundleTracks(), "1", infoWithLevels("boss one", {1, 2}, {1}));
  writePackage(bundleTracks(), "2", infoWithLevels("easy", {1}));
  writePackage(bundleTracks(), "3", infoWithLevels("boss two", {1}, {1}));
  writePackage(documentsTracks(), "4", infoWithLevels("medium", {2, 3}, {3}));
  writePackage(documentsTracks(), "5", infoWithLevels("both", {1, 2}));
  Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
  struct Case {
    Ref<NSNumber> level;
    std::vector<std::string> titles;
    const char* boss;
  } cases[] = {
      {level(0), {"easy", "both", "boss two"}, nullptr},  // no song offers level 0 itself
      {level(1), {"easy", "both", "boss two"}, "boss one"},
      {level(2), {"boss one", "medium", "both"}, nullptr},
      {level(3), {"medium"}, "medium"},
      {level(4), {}, nullptr},
      {nullptr, {}, nullptr},
  };
  for (const Case& c : cases) {
    std::string name = c.level ? c.level->description() : "nil";
    EXPECT_EQ(titlesOf(library->tracksForDifficultyLevel(c.level)), c.titles) << name;
    Ref<BBHTrack> boss = library->bossLevelTrackForDifficultyLevel(c.level);
    EXPECT_EQ(boss ? boss->title()->utf8() : "", c.boss ? c.boss : "") << name;
  }
}

TEST_F(BBHLocalTrackDatabaseTest, AddingAnEqualSongMovesItToTheEndWithTheNewObject) {
  writePackage(bundleTracks(), "a", infoWithLevels("old a", {1}));
  writePackage(bundleTracks(), "b", infoWithLevels("b", {1}));
  Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
  Ref<BBHTrack> fresh =
      BBHTrack::createWithContentsOfDirectory(writePackage(documentsTracks(), "a", infoWithLevels("new a", {1})));
  library->addTrack(fresh);
  EXPECT_EQ(titlesOf(library->tracks()), (std::vector<std::string>{"b", "new a"}));
  EXPECT_EQ(library->trackForUniqueID("a"_ns), fresh);
  Ref<BBHTrack> other =
      BBHTrack::createWithContentsOfDirectory(writePackage(documentsTracks(), "c", infoWithLevels("c", {1})));
  library->addTrack(other);
  EXPECT_EQ(titlesOf(library->tracks()), (std::vector<std::string>{"b", "new a", "c"}));
}

// Tells the song counts it sees before and after each change of "tracks".
class TrackCountObserver : public NSObject {
 public:
  void observeValueForKeyPathOfObjectChangeContext(std::string_view, NSObject*, NSDictionary* change,
                                                   void*) override {
    bool prior = bool(change->objectForKey(NSKeyValueChangeNotificationIsPriorKey));
    id tracks = change->objectForKey(prior ? NSKeyValueChangeOldKey : NSKeyValueChangeNewKey);
    counts.push_back(std::string(prior ? "before " : "after ") + std::to_string(castRef<NSArray>(tracks)->count()));
  }
  std::vector<std::string> counts;
};

TEST_F(BBHLocalTrackDatabaseTest, EveryChangeOfTheListIsOneKeyValueChangeOfTracks) {
  struct Case {
    const char* name;
    std::function<void(BBHLocalTrackDatabase&)> change;
    std::vector<std::string> counts;
  };
  const std::vector<Case> cases = {
      {"add a new song",
       [this](BBHLocalTrackDatabase& library) {
         library.addTrack(BBHTrack::createWithContentsOfDirectory(
             writePackage(documentsTracks(), "n", infoWithLevels("n", {1}))));
       },
       {"before 2", "after 3"}},
      {"add an equal song",
       [this](BBHLocalTrackDatabase& library) {
         library.addTrack(BBHTrack::createWithContentsOfDirectory(documentsTracks() + "/d.track"));
       },
       {"before 2", "after 2"}},
      {"remove a song",
       [](BBHLocalTrackDatabase& library) {
         library.removeTrack(library.trackForUniqueID("d"_ns));
       },
       {"before 2", "after 1"}},
      {"remove all", [](BBHLocalTrackDatabase& library) { library.removeAllDownloads(); },
       {"before 2", "after 0"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(documentsTracks());
    writePackage(bundleTracks(), "b", infoWithLevels("b", {1}));
    writePackage(documentsTracks(), "d", infoWithLevels("d", {1}));
    BBHLocalTrackDatabase::resetSharedDatabase();
    Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
    auto observer = makeRef<TrackCountObserver>();
    KeyValueObserving::addObserverForKeyPathOptionsContext(
        library.get(), observer.get(), "tracks",
        NSKeyValueObservingOptionPrior | NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew, nullptr);
    // The list is one mutable array, so "before" is read in the prior notification.
    c.change(*library);
    EXPECT_EQ(observer->counts, c.counts) << c.name;
    KeyValueObserving::removeObserverForKeyPath(library.get(), observer.get(), "tracks");
  }
}

TEST_F(BBHLocalTrackDatabaseTest, RemovingASongDeletesItsFolderAndProgress) {
  writePackage(documentsTracks(), "gone", infoWithLevels("gone", {1}));
  writePackage(documentsTracks(), "kept", infoWithLevels("kept", {1}));
  Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
  Ref<BBHTrack> gone = library->trackForUniqueID("gone"_ns);
  std::ofstream(gone->localStatePath()) << "progress";
  library->removeTrack(gone);
  EXPECT_EQ(titlesOf(library->tracks()), std::vector<std::string>{"kept"});
  EXPECT_FALSE(fs::exists(documentsTracks() + "/gone.track"));
  EXPECT_FALSE(fs::exists(documents() + "/gone.attribs"));
  EXPECT_TRUE(fs::exists(documentsTracks() + "/kept.track"));
  library->removeTrack(gone);  // nothing left to delete: the errors are ignored
  EXPECT_EQ(library->tracks()->count(), 1u);

  writePackage(documentsTracks(), "gone", infoWithLevels("gone again", {1}));
  Ref<BBHTrack> again = BBHTrack::createWithContentsOfDirectory(documentsTracks() + "/gone.track");
  EXPECT_FALSE(fs::exists(again->localStatePath())) << "a fresh download starts with no progress";
}

TEST_F(BBHLocalTrackDatabaseTest, DownloadedTracksAreReadAfresh) {
  writePackage(bundleTracks(), "b", infoWithLevels("b", {1}));
  writePackage(documentsTracks(), "d", infoWithLevels("d", {1}));
  Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
  writePackage(documentsTracks(), "e", infoWithLevels("e", {1}));
  Ref<NSArray> downloaded = library->downloadedTracks();
  EXPECT_EQ(titlesOf(downloaded), (std::vector<std::string>{"d", "e"}));
  EXPECT_NE(downloaded->objectAtIndex(0), library->trackForUniqueID("d"_ns)) << "new objects";
  EXPECT_EQ(library->tracks()->count(), 2u);
}

TEST_F(BBHLocalTrackDatabaseTest, TheDevelopmentResetEmptiesTheListAndDeletesNothing) {
  writePackage(bundleTracks(), "b", infoWithLevels("b", {1}));
  writePackage(documentsTracks(), "d", infoWithLevels("d", {1}));
  Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
  NSNotificationCenter::defaultCenter()->postNotificationNameObject("DEBUGResetUserData", nullptr);
  EXPECT_EQ(library->tracks()->count(), 0u);
  EXPECT_TRUE(fs::exists(documentsTracks() + "/d.track"));
  BBHLocalTrackDatabase::resetSharedDatabase();
  EXPECT_EQ(BBHLocalTrackDatabase::sharedDatabase()->tracks()->count(), 2u);
  NSNotificationCenter::defaultCenter()->postNotificationNameObject("DEBUGResetUserData", nullptr);
  EXPECT_EQ(BBHLocalTrackDatabase::sharedDatabase()->tracks()->count(), 0u) << "the dropped library observes no more";
}

TEST_F(BBHLocalTrackDatabaseTest, LevelsHaveTheirNames) {
  Ref<BBHLocalTrackDatabase> library = BBHLocalTrackDatabase::sharedDatabase();
  const std::pair<int, const char*> names[] = {{0, "Easy"}, {1, "Easy"},    {2, "Medium"}, {3, "Hard"},
                                               {4, "Extreme"}, {5, "Unknown"}, {-1, "Unknown"}};
  for (auto [value, name] : names) EXPECT_EQ(library->userVisibleNameForDifficultyLevel(level(value))->utf8(), name);
  EXPECT_EQ(library->userVisibleNameForDifficultyLevel(nullptr)->utf8(), "Unknown");
  EXPECT_FALSE(library->isDifficultyLevelLocked(level(4)));
}

TEST_F(BBHLocalTrackDatabaseTest, TheBundledSongLoadsWithChartsForEveryLevel) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  ASSERT_TRUE(source);
  NSBundle::setMainBundlePath(std::string(source) + "/resources");
  Ref<BBHTrack> song = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID("paperlanterns"_ns);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->title()->utf8(), "Paper Lanterns");
  EXPECT_TRUE(song->difficultyLevels()->isEqual(NSArray::arrayWithObjects({1, 2, 3, 4}).get()));
  ASSERT_TRUE(song->midiFiles());
  size_t previousNotes = 0;
  for (int l = 0; l <= 4; ++l) {
    SCOPED_TRACE(l);
    Ref<KBMidiFile> chart = castRef<KBMidiFile>(song->midiFiles()->objectForKey(id(level(l == 0 ? 1 : l))));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->title(), "Paper Lanterns");
    EXPECT_EQ(chart->trackID(), 10001);
    EXPECT_FALSE(chart->rawData().empty());
    song->selectDifficultyLevel(level(l));
    EXPECT_EQ(song->tempo(), 118) << "the score's opening tempo";
    ASSERT_GE(song->instruments()->count(), 1u);
    size_t notes = dynamic_cast<PackageTestInstrument*>(song->instruments()->objectAtIndex(0).get())->taps()->count();
    if (l >= 2) {
      EXPECT_GT(notes, previousNotes) << "each level plays more notes than the one below";
    }
    previousNotes = notes;
    double last = 0;
    for (const Ref<KBMidiEvent>& event : chart->tracks()[0]->events()) last = std::max(last, event->time());
    EXPECT_LE(last, song->audioFileDuration()) << "every event falls within the audio";
  }
}

}  // namespace
