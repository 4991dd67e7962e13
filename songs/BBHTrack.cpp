/*
 * Builds a song from its package and answers what a game needs from it: paths, charts, playable
 * instruments and the theme of a level. A track comes from a folder or from data in memory, and
 * both ways end in readInfo(), which treats entries of the wrong type as missing. Charts are read
 * late: offersDifficultyLevel() may decode a single chart and keep it, selectDifficultyLevel()
 * picks it up through chartForLevel(), and midiFiles() reads the whole archive at most once. The
 * selection fills tempo_ and the two instrument lists, which eraseTaps() drops again.
 */
#include "songs/BBHTrack.h"

// Sections: reading a package (names, info.plist), paths, charts and the level of a game, themes,
// equality, registration. Progress is in BBHTrack+Progress.cpp.

#include <functional>
#include <utility>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/SaturatingCast.h"
#include "songs/BBHDownloadableItemKeys.h"
#include "songs/BBHTrackInstrument.h"
#include "songs/ChartArchive.h"
#include "songs/Midi/KBMidiFile.h"

namespace {

// A level as the decimal text that keys and file names carry.
std::string levelText(const Ref<NSNumber>& level) { return level ? level->stringValue()->utf8() : std::string(); }

// Takes a copy, so a mutable string that the caller changes later does not alter the song. Null
// stays null.
Ref<NSString> copyOf(const Ref<NSString>& text) { return text ? NSString::stringWithString(text) : nullptr; }

// True only when the path exists and is a folder; a plain file of that name does not count.
bool isFolder(const std::string& path) {
  bool folder = false;
  return NSFileManager::defaultManager()->fileExistsAtPathIsDirectory(path, &folder) && folder;
}

// Levels run from 0 to this one, both included.
constexpr NSInteger kHighestDifficultyLevel = 4;

std::string pathIn(const std::string& folder, std::string_view name) {
  return folder + "/" + std::string(name);
}

}  // namespace

// ---- reading a package ------------------------------------------------------------------------

Ref<BBHTrack> BBHTrack::createWithContentsOfDirectory(const std::string& path) {
  // Null when the bytes are not valid UTF-8. Checked first, since the id, the stored path and the
  // log lines below all need the string.
  Ref<NSString> folder = NSString::stringWithUTF8String(path);
  if (!folder) {
    NSLog("Song package skipped: its path is not UTF-8");
    return nullptr;
  }
  // A folder named s.track gives the id "s".
  Ref<NSString> uniqueID = folder->lastPathComponent()->stringByDeletingPathExtension();
  // The id later becomes part of the progress file's name, so a name that could lead to another
  // folder is refused here.
  if (!BBHTheme::isSafeName(uniqueID->utf8())) {
    NSLog("Song package %@ skipped: \"%@\" is no song id", folder, uniqueID);
    return nullptr;
  }
  Ref<NSDictionary> info = PropertyListFile::dictionaryWithContentsOfFile(pathIn(path, "info.plist"));
  if (!info) {
    NSLog("Song package %@ skipped: no readable info.plist", folder);
    return nullptr;
  }
  Ref<BBHTrack> track = makeRef<BBHTrack>();
  // The id must be set before readInfo(), which puts it into its log messages. Progress is not
  // loaded here, so a save scheduled by readInfo() writes nothing until loadLocalState() has run.
  track->uniqueID_ = uniqueID;
  track->trackPath_ = folder;
  track->readInfo(*info);
  return track;
}

Ref<BBHTrack> BBHTrack::createWithPackageData(std::string_view uniqueID, const Ref<NSData>& info,
                                              const Ref<NSData>& charts) {
  // A root that is not a dictionary ends up as null and gives no song; unlike the folder version,
  // nothing is logged.
  Ref<NSDictionary> dictionary = castRef<NSDictionary>(
      NSPropertyListSerialization::propertyListWithDataOptionsFormatError(info, NSPropertyListImmutable, nullptr, nullptr));
  if (!dictionary) return nullptr;
  Ref<BBHTrack> track = makeRef<BBHTrack>();
  track->uniqueID_ = NSString::stringWithUTF8String(uniqueID);
  if (!track->uniqueID_) return nullptr;
  track->readInfo(*dictionary);
  // There is no folder, so trackPath_ stays null and the charts can only come from the data passed
  // in. Marking them as read makes midiFiles() return them, or null when none were given.
  track->midiFilesRead_ = true;
  if (charts) track->midiFiles_ = chart_archive::chartsFromData(charts);
  return track;
}

namespace {

// Gives null both for a missing key and for a value of another class, so callers handle malformed
// entries like absent ones.
template <class T>
Ref<T> entry(const NSDictionary& info, std::string_view key) {
  return castRef<T>(info.objectForKey(key));
}

// A theme name is looked up as "<name>.bbhTheme" inside a themes folder, so it must stay there.
Ref<NSString> themeNameEntry(const Ref<NSString>& name, std::string_view where) {
  if (!name) return nullptr;
  if (BBHTheme::isSafeName(name->utf8())) return NSString::stringWithString(name);
  NSLog("Theme name \"%@\" of %s ignored: it names no theme folder", name, std::string(where).c_str());
  return nullptr;
}

Ref<NSURL> linkEntry(const NSDictionary& info, std::string_view key) {
  Ref<NSString> text = entry<NSString>(info, key);
  return text ? NSURL::URLWithString(text->utf8()) : nullptr;
}

// Elements that are not numbers are skipped and the rest still applied.
void forEachLevel(const NSDictionary& info, std::string_view key, const std::function<void(Ref<NSNumber>)>& apply) {
  Ref<NSArray> levels = entry<NSArray>(info, key);
  if (!levels) return;
  for (const id& level : *levels) {
    if (Ref<NSNumber> number = castRef<NSNumber>(level)) apply(number);
  }
}

}  // namespace

// Text, dates and links become null when missing, while the lock state, duration, version and
// level list keep the value they had. Malformed entries never make the package fail.
void BBHTrack::readInfo(const NSDictionary& info) {
  setTitle(entry<NSString>(info, kBBHDownloadableItemTitleKey));
  setArtist(entry<NSString>(info, kBBHDownloadableItemSubtitleKey));
  setGenre(entry<NSString>(info, "kBBHGenre"));
  if (Ref<NSNumber> locked = entry<NSNumber>(info, "locked")) locked_ = locked->boolValue();
  std::string where = "song " + uniqueID_->utf8();
  themeName_ = themeNameEntry(entry<NSString>(info, "themeName"), where);
  if (Ref<NSArray> levels = entry<NSArray>(info, "availableDifficultyLevels"))
    difficultyLevels_ = NSArray::arrayWithArray(levels);
  if (Ref<NSNumber> duration = entry<NSNumber>(info, "audioFileDuration"))
    audioFileDuration_ = duration->doubleValue();
  downloadDate_ = entry<NSDate>(info, kBBHDownloadableItemDownloadDateKey);
  expirationDate_ = entry<NSDate>(info, kBBHDownloadableItemExpirationDateKey);
  iTunesLink_ = linkEntry(info, kBBHiTunesLink);
  bandWebsiteLink_ = linkEntry(info, kBBHBandLink);
  if (Ref<NSNumber> version = entry<NSNumber>(info, kBBHDownloadableItemVersionKey))
    version_ = version->integerValue();
  // Only entries with a string key and a usable theme name are kept. A dropped entry makes its
  // level fall back to the song's general theme in themeNameForDifficultyLevel().
  if (Ref<NSDictionary> themes = entry<NSDictionary>(info, "levelThemes")) {
    Ref<NSMutableDictionary> safe = NSMutableDictionary::dictionary();
    for (const auto& [level, name] : *themes) {
      Ref<NSString> theme = themeNameEntry(castRef<NSString>(name), where);
      if (theme && castRef<NSString>(level)) safe->setObjectForKey(theme, level);
    }
    levelThemes_ = safe;
  }
  // These setters store progress attributes and schedule a save. They run before the archive is
  // loaded, so saved values of the same keys win over the package's.
  forEachLevel(info, "bossLevels", [this](Ref<NSNumber> level) { setAsBossTrackForDifficultyLevel(true, level); });
  forEachLevel(info, "lockedLevels", [this](Ref<NSNumber> level) { setLockedForDifficultyLevel(true, level); });
}

void BBHTrack::setTitle(const Ref<NSString>& title) { title_ = copyOf(title); }
void BBHTrack::setArtist(const Ref<NSString>& artist) { artist_ = copyOf(artist); }
void BBHTrack::setGenre(const Ref<NSString>& genre) { genre_ = copyOf(genre); }
void BBHTrack::setThemeName(const Ref<NSString>& themeName) { themeName_ = copyOf(themeName); }

// ---- paths ------------------------------------------------------------------------------------

Ref<NSString> BBHTrack::audioFilePath() const {
  // Null for a song built from data in memory. The file itself is not checked for existence.
  return trackPath_ ? trackPath_->stringByAppendingPathComponent("audio.m4a") : nullptr;
}

Ref<NSString> BBHTrack::artworkFilePath() const {
  return trackPath_ ? trackPath_->stringByAppendingPathComponent("artwork.png") : nullptr;
}

// ---- charts and the level of a game -----------------------------------------------------------

const Ref<NSMutableDictionary>& BBHTrack::midiFiles() {
  // Returns what is there, possibly null, once the charts were read or when there is no folder to
  // read from.
  if (midiFilesRead_ || !trackPath_) return midiFiles_;
  // Set before reading, so a missing or unreadable archive is tried and logged only once.
  midiFilesRead_ = true;
  Ref<NSData> bytes = chartArchiveBytes();
  if (!bytes) return midiFiles_;
  Ref<NSError> error;
  midiFiles_ = chart_archive::chartsFromData(bytes, &error);
  if (!midiFiles_) {
    NSLog("Charts of song %@ unreadable: %@", uniqueID_, error ? error->localizedDescription() : nullptr);
  }
  return midiFiles_;
}

Ref<NSData> BBHTrack::chartArchiveBytes() const {
  // Reads the file on each call and dereferences trackPath_, so callers must know that the song
  // has a folder.
  return FileData::dataWithContentsOfFile(pathIn(trackPath_->utf8(), chart_archive::kFileName));
}

// A level is offered when it is in range, its chart level is listed in info.plist, and a chart for
// it really decodes. Several levels may share a chart, so the list is searched for the chart level
// and not for the level asked about.
bool BBHTrack::offersDifficultyLevel(NSInteger level) {
  if (level < 0 || level > kHighestDifficultyLevel || !difficultyLevels_) return false;
  const Ref<NSNumber> chartLevel = NSNumber::numberWithInteger(chartLevelForDifficultyLevel(level));
  if (!difficultyLevels_->containsObject(chartLevel)) return false;
  // With the charts in memory, or no folder to read, the dictionary decides and nothing is decoded
  // again.
  if (midiFilesRead_ || !trackPath_) {
    const Ref<NSMutableDictionary>& charts = midiFiles();
    return charts && castRef<KBMidiFile>(charts->objectForKey(id(chartLevel)));
  }
  // Decodes this one chart and keeps it, so that selecting the level next need not do it twice. A
  // failed check clears whatever an earlier check had kept.
  checkedChart_ = chart_archive::ownChartForLevelFromData(chartArchiveBytes(), chartLevel);
  checkedChartLevel_ = chartLevel->integerValue();
  return checkedChart_ != nullptr;
}

// Before the charts are read only the level's chart is decoded, the others wait for midiFiles().
// When that fails, the whole read has its say, log line included.
Ref<KBMidiFile> BBHTrack::chartForLevel(const Ref<NSNumber>& level) {
  Ref<KBMidiFile> checked = std::exchange(checkedChart_, nullptr);  // kept for the next selection only
  // If the last check was for chart level 2 and 2 is wanted now, that chart is used; for any other
  // level it is dropped and the lookup starts over.
  if (checked && checkedChartLevel_ == level->integerValue()) return checked;
  if (!midiFilesRead_ && trackPath_) {
    if (Ref<NSData> bytes = chartArchiveBytes()) {
      if (Ref<KBMidiFile> chart = chart_archive::chartForLevelFromData(bytes, level)) return chart;
    }
  }
  const Ref<NSMutableDictionary>& charts = midiFiles();
  if (!charts || charts->count() == 0) return nullptr;
  Ref<KBMidiFile> chart = castRef<KBMidiFile>(charts->objectForKey(id(level)));
  // With no chart for the level, the last entry of the dictionary stands in, so a song with usable
  // charts can still be played.
  return chart ? chart : castRef<KBMidiFile>(charts->entries().back().second);
}

// Prepares a game at the level, or clears the selection when the level is null. If no chart is
// found, both lists stay empty and tempo_ keeps its former value.
void BBHTrack::selectDifficultyLevel(const Ref<NSNumber>& level) {
  selectedDifficultyLevel_ = level;
  // New lists are made before any return, so instruments of the previous level never remain.
  instruments_ = NSMutableArray::array();
  gamePlayDrivers_ = NSMutableArray::array();
  if (!level) return;
  Ref<KBMidiFile> chart =
      chartForLevel(NSNumber::numberWithInteger(chartLevelForDifficultyLevel(level->integerValue())));
  if (!chart) return;
  tempo_ = saturatingCast<NSInteger>(chart->tempo());  // a hostile chart's tempo may be any number
  for (const Ref<KBMidiTrack>& track : chart->tracks()) {
    id instrument = BBHTrackInstrument::instrumentWithMidiTrack(track);
    // The factory returns a plain id, so the type is checked before use; null and other classes
    // are skipped.
    auto* played = dynamic_cast<BBHTrackInstrument*>(instrument.get());
    if (!played) continue;
    Ref<NSMutableArray> taps = played->taps();
    // A track without taps has nothing to play and is left out of both lists.
    if (!taps || taps->count() == 0) continue;
    (played->isGamePlayDriver() ? gamePlayDrivers_ : instruments_)->addObject(instrument);
  }
}

// Leaves the lists null, not empty, until the next selectDifficultyLevel().
void BBHTrack::eraseTaps() {
  instruments_ = nullptr;
  gamePlayDrivers_ = nullptr;
}

// ---- themes -----------------------------------------------------------------------------------

Ref<NSString> BBHTrack::themeNameForDifficultyLevel(const Ref<NSNumber>& level) const {
  // Level 2 is looked up under the text "2". Without an entry of its own, or without a level, the
  // song's general theme name applies.
  if (levelThemes_ && level) {
    if (Ref<NSString> theme = castRef<NSString>(levelThemes_->objectForKey(levelText(level)))) return theme;
  }
  return themeName_;
}

// A theme name decides first, with a downloaded folder before the bundled one. Once a name is set,
// the themes inside the package are not tried, even if the named one cannot be opened.
Ref<BBHTheme> BBHTrack::themeForDifficultyLevel(const Ref<NSNumber>& level) const {
  if (Ref<NSString> name = themeNameForDifficultyLevel(level)) {
    std::string folder = name->utf8() + ".bbhTheme";
    std::string downloaded = pathIn(pathIn(ApplicationHome::documentsPath(), "Themes"), folder);
    if (isFolder(downloaded)) return BBHTheme::createWithContentsOfDirectory(downloaded);
    return BBHTheme::createWithContentsOfDirectory(pathIn(BBHTheme::bundleThemesFolder(), folder));
  }
  if (!trackPath_) return nullptr;
  // For level 2 this is Level_2.bbhTheme inside the package; default.bbhTheme there is the last
  // resort.
  if (Ref<BBHTheme> own = BBHTheme::createWithContentsOfDirectory(
          pathIn(trackPath_->utf8(), "Level_" + levelText(level) + ".bbhTheme")))
    return own;
  return BBHTheme::createWithContentsOfDirectory(pathIn(trackPath_->utf8(), "default.bbhTheme"));
}

// ---- equality ---------------------------------------------------------------------------------

size_t BBHTrack::hash() const { return uniqueID_ ? uniqueID_->hash() : 0; }

// The hash comes from the id alone, so two tracks read from different folders under one id are
// equal, whatever their titles or progress. Null and objects of another class are never equal.
bool BBHTrack::isEqual(const NSObject* other) const {
  return other && other->objectClass() == objectClass() && other->hash() == hash();
}

// ---- registration -----------------------------------------------------------------------------

BOPBOP_REGISTER(BBHTrack) {
  // Properties listed with one function are read-only by name. The Copy storage matches the
  // setters that go through copyOf(), and the progress methods are registered separately, in the
  // class's category.
  cls.property<&BBHTrack::uniqueID>("uniqueID");
  cls.property<&BBHTrack::trackPath>("trackPath");
  cls.property<&BBHTrack::version, &BBHTrack::setVersion>("version");
  cls.property<&BBHTrack::title, &BBHTrack::setTitle>("title", {.storage = PropertyStorage::Copy});
  cls.property<&BBHTrack::artist, &BBHTrack::setArtist>("artist", {.storage = PropertyStorage::Copy});
  cls.property<&BBHTrack::genre, &BBHTrack::setGenre>("genre", {.storage = PropertyStorage::Copy});
  cls.property<&BBHTrack::themeName, &BBHTrack::setThemeName>("themeName", {.storage = PropertyStorage::Copy});
  cls.property<&BBHTrack::iTunesLink, &BBHTrack::setITunesLink>("iTunesLink");
  cls.property<&BBHTrack::bandWebsiteLink, &BBHTrack::setBandWebsiteLink>("bandWebsiteLink");
  cls.property<&BBHTrack::audioFileDuration>("audioFileDuration");
  cls.property<&BBHTrack::downloadDate, &BBHTrack::setDownloadDate>("downloadDate");
  cls.property<&BBHTrack::expirationDate, &BBHTrack::setExpirationDate>("expirationDate");
  cls.property<&BBHTrack::wasPurchased, &BBHTrack::setPurchased>("purchased", {.getter = "wasPurchased"});
  cls.property<&BBHTrack::storagePolicy>("storagePolicy");
  cls.property<&BBHTrack::isLocked, &BBHTrack::setLocked>("locked", {.getter = "isLocked"});
  cls.property<&BBHTrack::difficultyLevels>("difficultyLevels");
  cls.property<&BBHTrack::selectedDifficultyLevel>("selectedDifficultyLevel");
  cls.property<&BBHTrack::tempo>("tempo");
  cls.property<&BBHTrack::instruments>("instruments");
  cls.property<&BBHTrack::gamePlayDrivers>("gamePlayDrivers");
  cls.method<&BBHTrack::audioFilePath>("audioFilePath");
  cls.method<&BBHTrack::artworkFilePath>("artworkFilePath");
  cls.method<&BBHTrack::isExpired>("isExpired");
  cls.method<&BBHTrack::themeNameForDifficultyLevel>("themeNameForDifficultyLevel:");
  cls.method<&BBHTrack::themeForDifficultyLevel>("themeForDifficultyLevel:");
}
