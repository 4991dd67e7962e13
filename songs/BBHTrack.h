#pragma once
// One song package: the folder "<id>.track" with its info.plist, its chart archive, its audio and
// artwork, and optional theme folders. The package's metadata comes from info.plist; the charts
// (level → KBMidiFile) are read on first use; selecting a level makes the gameplay's instruments
// from that level's chart. Per-level progress lives in the attribute dictionary.
//
// Levels are NSNumbers: 0 kids (plays the level-1 chart), 1 Easy, 2 Medium, 3 Hard, 4 Extreme.

#include <string>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "scene/BBHAttributedObject.h"
#include "songs/BBHTheme.h"
#include "songs/Midi/KBMidiFile.h"

class NSData;

class BBHTrack : public BBHAttributedObject {
  BOPBOP_CLASS(BBHTrack, BBHAttributedObject)

  BBHTrack() = default;

  // initWithContentsOfDirectory:. Nil, with a log line, when the folder has no readable
  // info.plist or its name is no plain song id.
  static Ref<BBHTrack> createWithContentsOfDirectory(const std::string& path);
  // A package's info.plist and chart archive read from memory, with no folder behind them; nil
  // when the info is no readable dictionary.
  static Ref<BBHTrack> createWithPackageData(std::string_view uniqueID, const Ref<NSData>& info, const Ref<NSData>& charts);

  // ---- metadata
  const Ref<NSString>& uniqueID() const noexcept { return uniqueID_; }
  const Ref<NSString>& trackPath() const noexcept { return trackPath_; }
  NSInteger version() const noexcept { return version_; }
  void setVersion(NSInteger version) { version_ = version; }
  const Ref<NSString>& title() const noexcept { return title_; }
  void setTitle(const Ref<NSString>& title);
  const Ref<NSString>& artist() const noexcept { return artist_; }
  void setArtist(const Ref<NSString>& artist);
  const Ref<NSString>& genre() const noexcept { return genre_; }
  void setGenre(const Ref<NSString>& genre);
  // The theme of every level without a theme of its own.
  const Ref<NSString>& themeName() const noexcept { return themeName_; }
  void setThemeName(const Ref<NSString>& themeName);
  const Ref<NSURL>& iTunesLink() const noexcept { return iTunesLink_; }
  void setITunesLink(const Ref<NSURL>& link) { iTunesLink_ = link; }
  const Ref<NSURL>& bandWebsiteLink() const noexcept { return bandWebsiteLink_; }
  void setBandWebsiteLink(const Ref<NSURL>& link) { bandWebsiteLink_ = link; }
  double audioFileDuration() const noexcept { return audioFileDuration_; }
  const Ref<NSDate>& downloadDate() const noexcept { return downloadDate_; }
  void setDownloadDate(const Ref<NSDate>& date) { downloadDate_ = date; }
  // Stored, never enforced.
  const Ref<NSDate>& expirationDate() const noexcept { return expirationDate_; }
  void setExpirationDate(const Ref<NSDate>& date) { expirationDate_ = date; }
  // Nothing sets it from a file.
  bool wasPurchased() const noexcept { return purchased_; }
  void setPurchased(bool purchased) { purchased_ = purchased; }
  NSInteger storagePolicy() const noexcept { return 0; }
  bool isLocked() const noexcept { return locked_; }
  void setLocked(bool locked) { locked_ = locked; }
  bool isExpired() const noexcept { return false; }
  // Level locks are kept with the progress but never enforced.
  bool isLockedForDifficultyLevel(const Ref<NSNumber>& /*level*/) const noexcept { return false; }
  // The levels the song offers.
  const Ref<NSArray>& difficultyLevels() const noexcept { return difficultyLevels_; }

  Ref<NSString> audioFilePath() const;
  Ref<NSString> artworkFilePath() const;

  // ---- charts and the level of a game
  // Level → chart, read from the chart archive on first use; nil when it is missing or unreadable.
  const Ref<NSMutableDictionary>& midiFiles();
  // Called by game setup: makes the instruments of the level's chart (any chart of the song when
  // the archive lacks the level), decoding only that chart while midiFiles() is unread. Nil
  // clears the selection.
  void selectDifficultyLevel(const Ref<NSNumber>& level);
  // Whether a game of the level (0 to 4) plays the chart meant for it: the info lists that chart's
  // level and the archive holds it readable, rather than the fallback selectDifficultyLevel would
  // play. The chart decoded is kept for that selection.
  bool offersDifficultyLevel(NSInteger level);
  // The chart a level plays: its own, the kids level the Easy one.
  static NSInteger chartLevelForDifficultyLevel(NSInteger level) noexcept { return level == 0 ? 1 : level; }
  // Game teardown: drops both instrument lists.
  void eraseTaps();
  const Ref<NSNumber>& selectedDifficultyLevel() const noexcept { return selectedDifficultyLevel_; }
  NSInteger tempo() const noexcept { return tempo_; }  // beats per minute of the selected chart
  const Ref<NSMutableArray>& instruments() const noexcept { return instruments_; }
  const Ref<NSMutableArray>& gamePlayDrivers() const noexcept { return gamePlayDrivers_; }

  // ---- themes
  // The "levelThemes" entry of the level, else themeName, else nil.
  Ref<NSString> themeNameForDifficultyLevel(const Ref<NSNumber>& level) const;
  // The level's theme: a named theme from Documents/Themes, else from the bundle's Themes; without
  // a name the package's own "Level_<level>.bbhTheme", else its "default.bbhTheme". Nil when none
  // exists (the game then uses the default theme).
  Ref<BBHTheme> themeForDifficultyLevel(const Ref<NSNumber>& level) const;

  // ---- progress kept per level in the attributes (BBHTrack+Progress.cpp)
  // Each setter stores its value and schedules one save of the song for the next run-loop turn;
  // a missing or wrong-typed value reads as NO or 0.
  void setAsBossTrackForDifficultyLevel(bool boss, const Ref<NSNumber>& level);
  bool isBossTrackForDifficultyLevel(const Ref<NSNumber>& level) const;
  void setLockedForDifficultyLevel(bool locked, const Ref<NSNumber>& level);
  void setCompletedForDifficultyLevel(bool completed, const Ref<NSNumber>& level);
  bool isCompletedAtDifficultyLevel(const Ref<NSNumber>& level) const;
  // A non-finite stored accuracy reads as 0.
  void setBestAccuracyForDifficultyLevel(float accuracy, const Ref<NSNumber>& level);
  float bestAccuracyForDifficultyLevel(const Ref<NSNumber>& level) const;
  // One best score per level: the shakes argument is taken and not used.
  void setBestScoreForDifficultyLevelUsingShakes(NSInteger score, const Ref<NSNumber>& level, bool shakes);
  NSInteger bestScoreForDifficultyLevelUsingShakes(const Ref<NSNumber>& level, bool shakes) const;
  // Nil removes it; nothing reads it.
  void setThemeNameForDifficultyLevel(const Ref<NSString>& themeName, const Ref<NSNumber>& level);
  // Notes credited as hits.
  void setHandicapForDifficultyLevel(NSInteger handicap, const Ref<NSNumber>& level);
  NSInteger handicapForDifficultyLevel(const Ref<NSNumber>& level) const;
  // Empties the attributes and schedules a save.
  void debugResetUserDataNotification(const id& notification);

  // The progress archive: "<id>.attribs" directly in Documents.
  std::string localStatePath() const;
  // Sets every value of the archive into the attributes. An archive that does not decode to a
  // dictionary of property-list values is logged and moved aside as "<id>.attribs.corrupt",
  // before any save could replace it.
  void loadLocalState();
  bool isLocalStateLoaded() const noexcept { return localStateLoaded_; }
  // Writes the attributes atomically; failures are ignored. A song whose archive was never
  // loaded (a package read afresh) writes nothing, so it cannot replace the progress.
  void saveLocalState();
  // Cancels the song's scheduled saves and schedules one for the next turn.
  void scheduleSaveLocalState();

  // ---- equality: by unique id, between objects of exactly the same class
  size_t hash() const override;
  bool isEqual(const NSObject* other) const override;

 private:
  void readInfo(const NSDictionary& info);
  Ref<NSData> chartArchiveBytes() const;
  // The level's chart, else any chart of the song; nil when there is none.
  Ref<KBMidiFile> chartForLevel(const Ref<NSNumber>& level);

  Ref<NSString> uniqueID_;
  Ref<NSString> trackPath_;
  NSInteger version_ = 0;
  Ref<NSString> title_;
  Ref<NSString> artist_;
  Ref<NSString> genre_;
  Ref<NSString> themeName_;
  Ref<NSURL> iTunesLink_;
  Ref<NSURL> bandWebsiteLink_;
  double audioFileDuration_ = 0;
  Ref<NSDate> downloadDate_;
  Ref<NSDate> expirationDate_;
  bool purchased_ = false;
  bool locked_ = false;
  Ref<NSArray> difficultyLevels_;
  Ref<NSDictionary> levelThemes_;  // level as decimal text → theme name

  bool localStateLoaded_ = false;

  bool midiFilesRead_ = false;
  Ref<NSMutableDictionary> midiFiles_;
  // The chart offersDifficultyLevel decoded while midiFiles() is unread, and its chart level.
  Ref<KBMidiFile> checkedChart_;
  NSInteger checkedChartLevel_ = 0;
  Ref<NSNumber> selectedDifficultyLevel_;
  NSInteger tempo_ = 0;
  Ref<NSMutableArray> instruments_;
  Ref<NSMutableArray> gamePlayDrivers_;
};
