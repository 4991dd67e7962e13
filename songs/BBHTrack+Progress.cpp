// A song's per-level progress: the attribute keys, the progress archive and its scheduled save.

#include <cmath>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHTrack.h"

namespace {

// The key of a level: the prefix and the level as decimal text.
std::string levelKey(std::string_view prefix, const Ref<NSNumber>& level) {
  // Prefix "completed_level_" and level 2 give "completed_level_2". A null level leaves the bare
  // prefix, so reads and writes without a level share one entry.
  return std::string(prefix) + (level ? level->stringValue()->utf8() : std::string());
}

// A value of another class reads as null, just like a missing one, so one wrongly typed entry in
// the archive harms only itself.
Ref<NSNumber> numberAt(const BBHTrack& track, std::string_view prefix, const Ref<NSNumber>& level) {
  return castRef<NSNumber>(track.attributeForKey(levelKey(prefix, level)));
}

// A missing flag counts as false.
bool flagAt(const BBHTrack& track, std::string_view prefix, const Ref<NSNumber>& level) {
  Ref<NSNumber> flag = numberAt(track, prefix, level);
  return flag && flag->boolValue();
}

// Stores the level's value (nil removes it) and schedules the song's save.
void storeProgress(BBHTrack& track, const id& value, std::string_view prefix, const Ref<NSNumber>& level) {
  // The value is set at once and can be read back immediately; only the write to disk waits for
  // the scheduled save.
  track.setAttributeForKey(value, levelKey(prefix, level));
  track.scheduleSaveLocalState();
}

// The classes the archive may contain. Decoding refuses the whole archive when it meets another
// one, so every attribute a song stores must be made of these. The list is local to the function
// so that it is built on first use and not during static initialisation.
const std::vector<Class*>& progressClasses() {
  static const std::vector<Class*> classes = {NSDictionary::staticClass(), NSArray::staticClass(),
                                              NSString::staticClass(), NSNumber::staticClass(),
                                              NSDate::staticClass()};
  return classes;
}

// Must match the name registered at the end of the file, through which the delayed call finds the
// method.
const Selector kSaveSelector("saveLocalState");

}  // namespace

// ---- values ------------------------------------------------------------------------------------

void BBHTrack::setAsBossTrackForDifficultyLevel(bool boss, const Ref<NSNumber>& level) {
  // False is stored as a number and does not remove the key, so it can also override a true that
  // came from the package's info.plist.
  storeProgress(*this, NSNumber::numberWithBool(boss), "boss_track_level_", level);
}

bool BBHTrack::isBossTrackForDifficultyLevel(const Ref<NSNumber>& level) const {
  return flagAt(*this, "boss_track_level_", level);
}

// Changes only the per-level attribute. The song's own locked_ is a separate value, which
// readInfo() takes from the "locked" entry.
void BBHTrack::setLockedForDifficultyLevel(bool locked, const Ref<NSNumber>& level) {
  storeProgress(*this, NSNumber::numberWithBool(locked), "lock_state_level_", level);
}

void BBHTrack::setCompletedForDifficultyLevel(bool completed, const Ref<NSNumber>& level) {
  storeProgress(*this, NSNumber::numberWithBool(completed), "completed_level_", level);
}

bool BBHTrack::isCompletedAtDifficultyLevel(const Ref<NSNumber>& level) const {
  return flagAt(*this, "completed_level_", level);
}

// Stores what it is given without comparing, so a lower accuracy replaces a higher one unless the
// caller checks first.
void BBHTrack::setBestAccuracyForDifficultyLevel(float accuracy, const Ref<NSNumber>& level) {
  storeProgress(*this, NSNumber::numberWithFloat(accuracy), "best_accuracy_level_", level);
}

float BBHTrack::bestAccuracyForDifficultyLevel(const Ref<NSNumber>& level) const {
  Ref<NSNumber> accuracy = numberAt(*this, "best_accuracy_level_", level);
  float value = accuracy ? accuracy->floatValue() : 0.0f;
  // A damaged archive can hold NaN or infinity, which would upset later comparisons and sums; both
  // read as 0, like a missing value.
  return std::isfinite(value) ? value : 0.0f;
}

// The flag for shakes is unnamed and unused: both ways of playing share one score, and the last
// one stored stays.
void BBHTrack::setBestScoreForDifficultyLevelUsingShakes(NSInteger score, const Ref<NSNumber>& level, bool) {
  storeProgress(*this, NSNumber::numberWithInteger(score), "best_accuracy_score_", level);
}

// Ignores the flag like the setter, so a score stored with true is also found with false. A
// missing score is 0.
NSInteger BBHTrack::bestScoreForDifficultyLevelUsingShakes(const Ref<NSNumber>& level, bool) const {
  Ref<NSNumber> score = numberAt(*this, "best_accuracy_score_", level);
  return score ? score->integerValue() : 0;
}

void BBHTrack::setThemeNameForDifficultyLevel(const Ref<NSString>& themeName, const Ref<NSNumber>& level) {
  // A copy is stored, so later changes to a mutable string passed in do not reach the progress.
  storeProgress(*this, themeName ? id(NSString::stringWithString(themeName)) : nullptr, "theme_name_level_", level);
}

void BBHTrack::setHandicapForDifficultyLevel(NSInteger handicap, const Ref<NSNumber>& level) {
  storeProgress(*this, NSNumber::numberWithInteger(handicap), "handicap_level_", level);
}

NSInteger BBHTrack::handicapForDifficultyLevel(const Ref<NSNumber>& level) const {
  Ref<NSNumber> handicap = numberAt(*this, "handicap_level_", level);
  // No handicap stored and a handicap of 0 look the same to the caller.
  return handicap ? handicap->integerValue() : 0;
}

// Clears every attribute, including boss and lock flags that came from the package, and ignores
// its argument. The scheduled save then writes the emptied state over the archive.
void BBHTrack::debugResetUserDataNotification(const id&) {
  if (attributes()) attributes()->removeAllObjects();
  scheduleSaveLocalState();
}

// ---- the progress archive ------------------------------------------------------------------------

std::string BBHTrack::localStatePath() const {
  // Song "s" is kept in s.attribs in the Documents folder. The id is part of a file name, which is
  // one reason why createWithContentsOfDirectory() checks it.
  return ApplicationHome::documentsPath() + "/" + std::string(textOf(uniqueID())) + ".attribs";
}

void BBHTrack::loadLocalState() {
  // Set before any return below, so a song with no archive, or with a corrupt one, may still save
  // from now on.
  localStateLoaded_ = true;
  std::string path = localStatePath();
  Ref<NSData> data = FileData::dataWithContentsOfFile(path);
  if (!data) return;  // no progress yet
  Ref<NSError> error;
  Ref<NSDictionary> state =
      castRef<NSDictionary>(NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(progressClasses(), data, &error));
  if (!state) {
    // Must happen before the next save, which would otherwise overwrite the only copy of the
    // unreadable data. The attributes already read from info.plist stay.
    FileData::setAsideCorruptFile(path, error ? error->localizedDescription()->utf8() : "its root is no dictionary");
    return;
  }
  // Archived values replace those of the same key from info.plist, and the other keys stay. This
  // bypasses storeProgress(), which would schedule a save for each entry.
  for (const auto& [key, value] : *state) {
    if (Ref<NSString> name = castRef<NSString>(key)) setAttributeForKey(value, name);
  }
}

void BBHTrack::saveLocalState() {
  // A song whose archive was never loaded holds only what its package says. readInfo() schedules a
  // save for boss and locked levels, and without this check that save would wipe the player's
  // progress.
  if (!localStateLoaded_) return;
  // With no attributes an empty dictionary is written, so old contents are replaced and not left
  // behind.
  NSKeyedArchiver::archiveRootObjectToFile(attributes() ? id(attributes()) : id(NSDictionary::dictionary()),
                                           localStatePath());
}

void BBHTrack::scheduleSaveLocalState() {
  // Dropping the pending request first makes several changes in one turn of the run loop end in
  // one write. The target, selector and null argument must be the same in both calls, or the old
  // request would not be found.
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTargetSelectorObject(this, kSaveSelector, nullptr);
  NSDelayedPerforming::performSelectorWithObjectAfterDelay(id(this), kSaveSelector, nullptr, 0);
}

// ---- registration --------------------------------------------------------------------------------

namespace {

// The variable exists only for the side effect of its initialiser, which adds these methods to the
// class when the program starts.
[[maybe_unused]] const bool progressRegistered = [] {
  using T = BBHTrack;
  // "saveLocalState" is needed by the scheduled save itself. The entry for
  // isLockedForDifficultyLevel belongs to this group too, though the method is not defined here.
  ClassBuilder<T>::category()
      .method<&T::setAsBossTrackForDifficultyLevel>("setAsBossTrack:forDifficultyLevel:")
      .method<&T::isBossTrackForDifficultyLevel>("isBossTrackForDifficultyLevel:")
      .method<&T::setLockedForDifficultyLevel>("setLocked:forDifficultyLevel:")
      .method<&T::isLockedForDifficultyLevel>("isLockedForDifficultyLevel:")
      .method<&T::setCompletedForDifficultyLevel>("setCompleted:forDifficultyLevel:")
      .method<&T::isCompletedAtDifficultyLevel>("isCompletedAtDifficultyLevel:")
      .method<&T::setBestAccuracyForDifficultyLevel>("setBestAccuracy:forDifficultyLevel:")
      .method<&T::bestAccuracyForDifficultyLevel>("bestAccuracyForDifficultyLevel:")
      .method<&T::setBestScoreForDifficultyLevelUsingShakes>("setBestScore:forDifficultyLevel:usingShakes:")
      .method<&T::bestScoreForDifficultyLevelUsingShakes>("bestScoreForDifficultyLevel:usingShakes:")
      .method<&T::setThemeNameForDifficultyLevel>("setThemeName:forDifficultyLevel:")
      .method<&T::setHandicapForDifficultyLevel>("setHandicap:forDifficultyLevel:")
      .method<&T::handicapForDifficultyLevel>("handicapForDifficultyLevel:")
      .method<&T::debugResetUserDataNotification>("debugResetUserDataNotification:")
      .method<&T::loadLocalState>("loadLocalState")
      .method<&T::saveLocalState>("saveLocalState");
  return true;
}();

}  // namespace
