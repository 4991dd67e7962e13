/*
 * Builds song packages from dictionaries, loads them as BBHTrack objects and checks what they
 * answer about metadata, themes, charts, instruments and equality. Most tests write a real folder
 * through the fixture and read it back; a few hand the same plist and chart bytes over in memory.
 * Several tests change the disk after loading, by adding theme folders or deleting the chart
 * archive, to tell what is looked up on each call from what is kept. Log lines are captured where
 * a refusal has to be reported, and their number is checked as well as their text.
 */
#include "songs/BBHTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

namespace fs = std::filesystem;

class BBHTrackTest : public SongPackageFixture {
 protected:
  // Writes the package among the downloaded songs and loads it straight away. Nil charts give a
  // package that has no chart archive, a case the tests for missing charts depend on.
  Ref<BBHTrack> package(const std::string& id, const Ref<NSDictionary>& info, const Ref<NSDictionary>& charts) {
    return BBHTrack::createWithContentsOfDirectory(writePackage(documentsTracks(), id, info, charts));
  }
};

Ref<NSNumber> level(int value) { return NSNumber::numberWithInt(value); }

// The placeholder turns a missing theme into a readable mismatch in EXPECT_EQ, where calling
// themePath() on nil would end the whole run.
std::string pathOf(const Ref<BBHTheme>& theme) { return theme ? theme->themePath()->utf8() : "<no theme>"; }

// ---- reading a package ------------------------------------------------------------------------

TEST_F(BBHTrackTest, ReadsEveryKeyOfInfoPlist) {
  Ref<NSDate> downloaded = NSDate::dateWithTimeIntervalSinceReferenceDate(1000);
  Ref<NSDate> expires = NSDate::dateWithTimeIntervalSinceReferenceDate(2000);
  // Each key gets a value that differs from the default of its field, so a key the loader skips
  // shows up as a failure. The two per-level lists at the end have no field of their own: they end
  // up in the attributes.
  Ref<NSDictionary> info = NSDictionary::dictionaryWithEntries({
      {"kBBHDownloadableItemTitleKey", "Paper Lanterns"},
      {"kBBHDownloadableItemSubtitleKey", "House Band"},
      {"kBBHGenre", "Electronic"},
      {"locked", true},
      {"themeName", "Retro"},
      {"availableDifficultyLevels", NSArray::arrayWithObjects({1, 2, 4})},
      {"audioFileDuration", 187.25},
      {"kBBHDownloadableItemDownloadDateKey", downloaded},
      {"kBBHDownloadableItemExpirationDateKey", expires},
      {"kBBHiTunesLink", "https://example.com/buy?id=1#x"},
      {"kBBHBandLink", "https://example.com/band"},
      {"kBBHDownloadableItemVersionKey", 7},
      {"levelThemes", NSDictionary::dictionaryWithEntries({{"2", "Neon"}})},
      {"bossLevels", NSArray::arrayWithObjects({2, 4})},
      {"lockedLevels", NSArray::arrayWithObjects({4})},
  });
  std::string path = writePackage(documentsTracks(), "lanterns", info);
  Ref<BBHTrack> track = BBHTrack::createWithContentsOfDirectory(path);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->uniqueID()->utf8(), "lanterns");
  EXPECT_EQ(track->trackPath()->utf8(), path);
  EXPECT_EQ(track->title()->utf8(), "Paper Lanterns");
  EXPECT_EQ(track->artist()->utf8(), "House Band");
  EXPECT_EQ(track->genre()->utf8(), "Electronic");
  EXPECT_TRUE(track->isLocked());
  EXPECT_EQ(track->themeName()->utf8(), "Retro");
  EXPECT_TRUE(track->difficultyLevels()->isEqual(NSArray::arrayWithObjects({1, 2, 4}).get()));
  EXPECT_EQ(track->audioFileDuration(), 187.25);
  EXPECT_TRUE(track->downloadDate()->isEqual(downloaded.get()));
  EXPECT_TRUE(track->expirationDate()->isEqual(expires.get()));
  EXPECT_FALSE(track->isExpired()) << "expiry dates are kept, not enforced";
  // The query and the fragment have to survive the trip through the plist and NSURL unchanged.
  EXPECT_EQ(track->iTunesLink()->absoluteString()->utf8(), "https://example.com/buy?id=1#x");
  EXPECT_EQ(track->bandWebsiteLink()->absoluteString()->utf8(), "https://example.com/band");
  EXPECT_EQ(track->version(), 7);
  EXPECT_FALSE(track->wasPurchased());
  EXPECT_EQ(track->storagePolicy(), 0);
  EXPECT_EQ(track->audioFilePath()->utf8(), path + "/audio.m4a");
  EXPECT_EQ(track->artworkFilePath()->utf8(), path + "/artwork.png");
  // Level 2 has an entry in levelThemes, which wins over themeName; level 3 has none and falls
  // back to "Retro".
  EXPECT_EQ(track->themeNameForDifficultyLevel(level(2))->utf8(), "Neon");
  EXPECT_EQ(track->themeNameForDifficultyLevel(level(3))->utf8(), "Retro");
  // Runs over all five levels, so levels missing from bossLevels are checked too: 0, 1 and 3 must
  // read as NO.
  for (int l = 0; l <= 4; ++l) EXPECT_EQ(track->isBossTrackForDifficultyLevel(level(l)), l == 2 || l == 4) << l;
  // The lock is read from the raw attribute because isLockedForDifficultyLevel answers false
  // whatever is stored. The key spelling is part of the saved progress, so changing it would
  // orphan existing values.
  EXPECT_TRUE(castRef<NSNumber>(track->attributeForKey("lock_state_level_4"))->boolValue());
  EXPECT_FALSE(track->isLockedForDifficultyLevel(level(4))) << "level locks are kept, not enforced";
  EXPECT_EQ(track->localStatePath(), documents() + "/lanterns.attribs");
}

TEST_F(BBHTrackTest, ValuesOfTheWrongKindAreLeftOut) {
  // Wrong kinds are dropped value by value and the song still loads. In bossLevels the check is
  // made per element: the string "2" is skipped while the number 3 beside it still marks level 3.
  Ref<NSDictionary> info = NSDictionary::dictionaryWithEntries({
      {"kBBHDownloadableItemTitleKey", 5},
      {"locked", "yes"},
      {"availableDifficultyLevels", "1 2"},
      {"levelThemes", NSArray::arrayWithObjects({"Neon"})},
      {"bossLevels", NSArray::arrayWithObjects({"2", 3})},
  });
  Ref<BBHTrack> track = BBHTrack::createWithContentsOfDirectory(writePackage(documentsTracks(), "odd", info));
  ASSERT_TRUE(track);
  EXPECT_FALSE(track->title());
  EXPECT_FALSE(track->isLocked());
  EXPECT_FALSE(track->difficultyLevels());
  EXPECT_FALSE(track->themeNameForDifficultyLevel(level(1)));
  EXPECT_FALSE(track->isBossTrackForDifficultyLevel(level(2)));
  EXPECT_TRUE(track->isBossTrackForDifficultyLevel(level(3)));
}

TEST_F(BBHTrackTest, FoldersThatAreNoSongGiveNilWithALog) {
  struct Case {
    const char* name;
    std::string folder;
    const char* infoBytes;  // nullptr: no info.plist
    const char* log;
  } cases[] = {
      {"no info.plist", "empty.track", nullptr, "no readable info.plist"},
      {"info.plist that is no property list", "garbage.track", "\x01\x02 not a plist", "no readable info.plist"},
      {"info.plist that is an array", "array.track",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", "no readable info.plist"},
      {"an id of one dot", "..track", "", "is no song id"},
      {"a folder name that is not UTF-8", "caf\xE9.track", "", "its path is not UTF-8"},
  };
  for (const Case& c : cases) {
    std::string path = documentsTracks() + "/" + c.folder;
    fs::create_directories(path);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the package is read.
    if (c.infoBytes) std::ofstream(path + "/info.plist") << c.infoBytes;
    // A fresh capture for each case, started after the setup, makes the count of one line belong
    // to this load alone.
    NSLogCapture log;
    EXPECT_FALSE(BBHTrack::createWithContentsOfDirectory(path)) << c.name;
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    EXPECT_NE(log.lines()[0].find(c.log), std::string::npos) << c.name << ": " << log.lines()[0];
  }
}

TEST_F(BBHTrackTest, ThemeNamesThatLeaveTheirFolderAreRefused) {
  for (const char* bad : {"../../Documents/Tracks/song.track/x", "a/b", "..", ".", ""}) {
    // The bad name is used twice, as the song's theme and as level 1's, which accounts for the two
    // log lines expected below. Level 1 therefore has nothing to fall back to and gives nil, while
    // the good name of level 2 in the same dictionary is kept.
    Ref<NSDictionary> info = NSDictionary::dictionaryWithEntries(
        {{"themeName", bad}, {"levelThemes", NSDictionary::dictionaryWithEntries({{"1", bad}, {"2", "Neon"}})}});
    NSLogCapture log;
    Ref<BBHTrack> track = BBHTrack::createWithContentsOfDirectory(writePackage(documentsTracks(), "themed", info));
    ASSERT_TRUE(track) << bad;
    EXPECT_FALSE(track->themeName()) << bad;
    EXPECT_FALSE(track->themeNameForDifficultyLevel(level(1))) << bad;
    EXPECT_EQ(track->themeNameForDifficultyLevel(level(2))->utf8(), "Neon") << bad;
    EXPECT_EQ(log.lines().size(), 2u) << bad;
  }
}

// ---- themes -----------------------------------------------------------------------------------

TEST_F(BBHTrackTest, ThemesAreFoundInDocumentsThenTheBundleThenThePackage) {
  Ref<NSDictionary> info = NSDictionary::dictionaryWithEntries(
      {{"themeName", "Retro"}, {"levelThemes", NSDictionary::dictionaryWithEntries({{"2", "Neon"}})}});
  // One package names its themes and the other names none, which separates the two search paths:
  // shared Themes folders for the first, folders inside the package for the second.
  Ref<BBHTrack> named = package("named", info, nullptr);
  Ref<BBHTrack> own = package("own", NSDictionary::dictionary(), nullptr);
  std::string ownPath = own->trackPath()->utf8();
  EXPECT_FALSE(named->themeForDifficultyLevel(level(1))) << "no theme folder anywhere";
  EXPECT_FALSE(own->themeForDifficultyLevel(level(1)));

  // Both tracks were loaded before these folders existed, so the asserts that follow also show
  // that a theme is looked up when asked for and that an earlier nil is not remembered.
  fs::create_directories(bundle_ + "/Themes/Retro.bbhTheme");
  fs::create_directories(bundle_ + "/Themes/Neon.bbhTheme");
  fs::create_directories(ownPath + "/default.bbhTheme");
  EXPECT_EQ(pathOf(named->themeForDifficultyLevel(level(1))), bundle_ + "/Themes/Retro.bbhTheme");
  EXPECT_EQ(pathOf(named->themeForDifficultyLevel(level(2))), bundle_ + "/Themes/Neon.bbhTheme");
  EXPECT_EQ(pathOf(own->themeForDifficultyLevel(level(3))), ownPath + "/default.bbhTheme");

  // Now both places hold a "Retro", and the one in Documents must win over the bundle's.
  fs::create_directories(documents() + "/Themes/Retro.bbhTheme");
  // A plain file under the right name does not count as a theme, so the search goes on to the
  // bundle's "Neon" and level 2 keeps its earlier answer.
  std::ofstream(documents() + "/Themes/Neon.bbhTheme") << "a file, not a theme folder";
  // The level's own folder now comes before the default for level 3 only; level 1 still gets
  // "default.bbhTheme".
  fs::create_directories(ownPath + "/Level_3.bbhTheme");
  EXPECT_EQ(pathOf(named->themeForDifficultyLevel(level(1))), documents() + "/Themes/Retro.bbhTheme");
  EXPECT_EQ(pathOf(named->themeForDifficultyLevel(level(2))), bundle_ + "/Themes/Neon.bbhTheme");
  EXPECT_EQ(pathOf(own->themeForDifficultyLevel(level(3))), ownPath + "/Level_3.bbhTheme");
  EXPECT_EQ(pathOf(own->themeForDifficultyLevel(level(1))), ownPath + "/default.bbhTheme");
}

// ---- charts and the level of a game -----------------------------------------------------------

TEST_F(BBHTrackTest, SelectingALevelMakesTheInstrumentsOfItsChart) {
  // Each list gives the notes per track. For the first chart, {3, 0, -2, 1} leaves instruments
  // with 3 and 1 notes, in chart order, because the two middle tracks yield no notes. Its tempo of
  // 100.9 is cut to 100, not rounded to 101.
  Ref<NSDictionary> charts = NSDictionary::dictionaryWithEntries({
      {1, chart(100.9, {3, 0, -2, 1})},  // a track without notes and a game-play driver
      {2, chart(120, {2})},
      {4, chart(140, {1, 5})},
  });
  Ref<BBHTrack> track = package("levels", infoWithLevels("Levels", {1, 2, 4}), charts);
  struct Case {
    Ref<NSNumber> level;
    NSInteger tempo;
    std::vector<size_t> notesPerInstrument;
  } cases[] = {
      {level(0), 100, {3, 1}},  // the kids level plays level 1's chart
      {level(1), 100, {3, 1}},
      {level(2), 120, {2}},
      {level(3), 140, {1, 5}},  // a level the archive lacks: the last chart of the archive
  };
  for (const Case& c : cases) {
    // All cases run on one track, so each selection must replace the lists of the one before. If
    // instruments piled up, the counts would already be wrong at level 1.
    track->selectDifficultyLevel(c.level);
    SCOPED_TRACE(c.level->description());
    EXPECT_EQ(track->selectedDifficultyLevel(), c.level);
    EXPECT_EQ(track->tempo(), c.tempo);
    ASSERT_EQ(track->instruments()->count(), c.notesPerInstrument.size());
    for (size_t i = 0; i < c.notesPerInstrument.size(); ++i) {
      // The array holds plain objects, so the cast brings back the fixture's instrument class to
      // reach taps().
      auto* instrument = dynamic_cast<PackageTestInstrument*>(track->instruments()->objectAtIndex(i).get());
      EXPECT_EQ(instrument->taps()->count(), c.notesPerInstrument[i]);
    }
    EXPECT_EQ(track->gamePlayDrivers()->count(), 0u)
        << "a game-play driver track has no notes, so neither list takes it";
  }
  // Erasing leaves both lists nil, whereas selecting nil below leaves an empty list. Callers that
  // run after teardown have to expect the nil.
  track->eraseTaps();
  EXPECT_FALSE(track->instruments());
  EXPECT_FALSE(track->gamePlayDrivers());
  track->selectDifficultyLevel(nullptr);
  EXPECT_FALSE(track->selectedDifficultyLevel());
  EXPECT_EQ(track->instruments()->count(), 0u);
}

TEST_F(BBHTrackTest, ALevelIsOfferedWhenTheInfoListsItAndItsOwnChartReads) {
  // Charts and info disagree on purpose: level 3 is listed without a chart, and level 4 has a
  // chart without being listed. Either half alone is not enough for a level to be offered.
  Ref<NSDictionary> charts = NSDictionary::dictionaryWithEntries({{1, chart(100, {1})}, {2, chart(120, {1})}, {4, chart(140, {1})}});
  Ref<NSDictionary> info = infoWithLevels("Offered", {1, 2, 3});
  Ref<BBHTrack> fromFolder = package("offered", info, charts);
  // The same info and charts as bytes, with no folder behind them, must give the same answers as
  // the package on disk.
  Ref<BBHTrack> fromData = BBHTrack::createWithPackageData(
      "offered", NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(info, NSPropertyListXMLFormat_v1_0, 0, nullptr),
      chart_archive::archivedCharts(charts));
  ASSERT_TRUE(fromFolder && fromData);
  const struct {
    NSInteger level;
    bool offered;
  } cases[] = {{0, true} /* level 1's chart */, {1, true}, {2, true}, {3, false} /* no chart */,
               {4, false} /* not in the info */, {5, false}, {-1, false}};
  for (const auto& c : cases) {
    // One track answers all seven questions in turn, so the chart kept from one question must not
    // leak into the answer for another level.
    EXPECT_EQ(fromFolder->offersDifficultyLevel(c.level), c.offered) << c.level;
    EXPECT_EQ(fromData->offersDifficultyLevel(c.level), c.offered) << c.level;
  }
}

TEST_F(BBHTrackTest, TheChartFoundForAnOfferedLevelIsTheOneSelected) {
  Ref<BBHTrack> track = package("checked", infoWithLevels("Checked", {1, 2}),
                                NSDictionary::dictionaryWithEntries({{1, chart(100, {1})}, {2, chart(120, {1})}}));
  ASSERT_TRUE(track->offersDifficultyLevel(2));
  // With the archive gone, the selection can only succeed from the chart that
  // offersDifficultyLevel decoded and kept.
  fs::remove(track->trackPath()->utf8() + "/taptrack.bbh2_track");
  track->selectDifficultyLevel(level(2));
  EXPECT_EQ(track->tempo(), 120) << "the chart is not read again";
  // The first selection used up the kept chart. This one has to go to the archive, finds none, and
  // ends with no instruments instead of reusing the old ones.
  track->selectDifficultyLevel(level(2));
  EXPECT_EQ(track->instruments()->count(), 0u) << "kept for one selection only";
}

TEST_F(BBHTrackTest, TempiNoIntegerHoldsSaturate) {
  // Converting a double outside the integer's range, or a NaN, is undefined in C++, so such tempi
  // need handling before the cast: 1e300 and -1e300 stop at the largest and smallest NSInteger,
  // and NaN becomes 0.
  struct Case {
    double exactTempo;
    NSInteger tempo;
  } cases[] = {{1e300, std::numeric_limits<NSInteger>::max()},
               {-1e300, std::numeric_limits<NSInteger>::min()},
               {std::nan(""), 0}};
  for (const Case& c : cases) {
    Ref<NSData> charts = chart_archive::archivedCharts(NSDictionary::dictionaryWithEntries({{1, chart(c.exactTempo, {1})}}));
    Ref<NSData> info = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
        infoWithLevels("Tempo", {1}), NSPropertyListXMLFormat_v1_0, 0, nullptr);
    Ref<BBHTrack> track = BBHTrack::createWithPackageData("tempo", info, charts);
    ASSERT_TRUE(track);
    track->selectDifficultyLevel(level(1));
    EXPECT_EQ(track->tempo(), c.tempo) << c.exactTempo;
  }
}

// An instrument that claims to drive the game and yet has a note. The note matters: tracks without
// any are left out of both lists, so without it the driver list would stay empty. A plain number
// takes the note's place, as only the count is looked at.
class DriverTestInstrument : public NSObject, public BBHTrackInstrument {
 public:
  Ref<NSMutableArray> taps() const override { return NSMutableArray::arrayWithObjects({1}); }
  bool isGamePlayDriver() const override { return true; }
  static id make(const Ref<KBMidiTrack>&) { return makeRef<DriverTestInstrument>(); }
};

TEST_F(BBHTrackTest, InstrumentsThatDriveTheGameGoToTheirOwnList) {
  // Has to come before the selection, since that is when the instruments are made. The maker is
  // shared by the whole process and replaces the one in use until now.
  BBHTrackInstrument::setMaker(&DriverTestInstrument::make);
  Ref<BBHTrack> track = package("drivers", infoWithLevels("Drivers", {1}),
                                NSDictionary::dictionaryWithEntries({{1, chart(120, {1, 1})}}));
  // Both tracks of the chart become drivers, so the instrument list is empty but not nil.
  track->selectDifficultyLevel(level(1));
  EXPECT_EQ(track->gamePlayDrivers()->count(), 2u);
  EXPECT_EQ(track->instruments()->count(), 0u);
}

TEST_F(BBHTrackTest, MissingOrBadChartArchivesLeaveNoCharts) {
  Ref<BBHTrack> missing = package("missing", infoWithLevels("Missing", {1}), nullptr);
  // One capture spans both halves. The missing archive adds nothing to it, so the single line
  // counted later comes from the damaged one.
  NSLogCapture log;
  EXPECT_FALSE(missing->midiFiles());
  EXPECT_TRUE(log.lines().empty());
  missing->selectDifficultyLevel(level(1));
  EXPECT_EQ(missing->instruments()->count(), 0u);

  Ref<BBHTrack> bad = package("bad", infoWithLevels("Bad", {1}), nullptr);
  // Here the archive exists but does not decode, which is logged with the song's id, unlike an
  // absent one.
  std::ofstream(bad->trackPath()->utf8() + "/taptrack.bbh2_track") << "not an archive";
  EXPECT_FALSE(bad->midiFiles());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("Charts of song bad unreadable"), std::string::npos) << log.lines()[0];
  // The failed read is remembered: selecting a level afterwards neither opens the archive again
  // nor logs a second line.
  bad->selectDifficultyLevel(level(1));
  EXPECT_EQ(bad->instruments()->count(), 0u);
  EXPECT_EQ(log.lines().size(), 1u) << "the archive is read once";
}

TEST_F(BBHTrackTest, ChartsAreReadOnceAndKept) {
  Ref<BBHTrack> track = package("kept", infoWithLevels("Kept", {1}),
                                NSDictionary::dictionaryWithEntries({{1, chart(120, {1})}}));
  Ref<NSMutableDictionary> first = track->midiFiles();
  ASSERT_TRUE(first);
  // Deleting the file proves that the second call returns the dictionary already held, since a new
  // read would find nothing.
  fs::remove(track->trackPath()->utf8() + "/taptrack.bbh2_track");
  EXPECT_EQ(track->midiFiles(), first);
}

// ---- equality ---------------------------------------------------------------------------------

TEST_F(BBHTrackTest, PackagesAreEqualByIdWithinOneClass) {
  // The first two share only their id: folder, title and levels all differ. The third has the
  // title and levels of the first under another id, so equality can rest on nothing but the id.
  Ref<BBHTrack> bundled =
      BBHTrack::createWithContentsOfDirectory(writePackage(bundleTracks(), "same", infoWithLevels("A", {1})));
  Ref<BBHTrack> downloaded =
      BBHTrack::createWithContentsOfDirectory(writePackage(documentsTracks(), "same", infoWithLevels("B", {2})));
  Ref<BBHTrack> other =
      BBHTrack::createWithContentsOfDirectory(writePackage(documentsTracks(), "other", infoWithLevels("A", {1})));
  EXPECT_TRUE(bundled->isEqual(downloaded.get()));
  // Equal objects must hash alike, or sets and dictionaries would hold the same song twice.
  EXPECT_EQ(bundled->hash(), downloaded->hash());
  EXPECT_FALSE(bundled->isEqual(other.get()));
  EXPECT_FALSE(bundled->isEqual(nullptr));
  EXPECT_FALSE(bundled->isEqual(bundled->uniqueID().get())) << "the id string itself is no package";
}

}  // namespace
