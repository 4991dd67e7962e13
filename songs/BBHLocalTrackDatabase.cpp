/*
 * Builds the song list once from the bundle and Documents folders, dropping expired packages on
 * the way, and answers lookups by walking that list. The public calls that change it go through
 * one helper, so observers of "tracks" see each call as a single change. Removing a song also
 * deletes its files, while emptying the list leaves the disk alone. The folder scan is static and
 * keeps no state, so albums can use it for their own folders.
 */
#include "songs/BBHLocalTrackDatabase.h"

// Sections: building the library, lookups, changes, registration.

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

Ref<BBHLocalTrackDatabase>& sharedSlot() {
  static Ref<BBHLocalTrackDatabase> shared;
  return shared;
}

// A package without a level list offers no level. Numbers are matched by value, so the caller's
// number needn't be the same object.
bool offersLevel(const BBHTrack& track, const Ref<NSNumber>& level) {
  return track.difficultyLevels() && track.difficultyLevels()->containsObject(level);
}

}  // namespace

// ---- building the library ---------------------------------------------------------------------

std::string BBHLocalTrackDatabase::bundleTracksPath() { return NSBundle::mainBundle()->resourcePath() + "/Tracks"; }

std::string BBHLocalTrackDatabase::documentsTracksPath() { return ApplicationHome::documentsPath() + "/Tracks"; }

BBHLocalTrackDatabase::BBHLocalTrackDatabase() {
  // Expired packages are taken out before the lists are joined. Bundled songs go in first, and the
  // id lookup relies on that order to prefer them.
  Ref<NSMutableArray> bundled = expireTracks(tracksInDirectory(bundleTracksPath()));
  Ref<NSMutableArray> downloaded = expireTracks(tracksInDirectory(documentsTracksPath()));
  tracks_->addObjectsFromArray(bundled);
  tracks_->addObjectsFromArray(downloaded);
  // A token, not this object, observes: the object has no reference of its own yet.
  resetObservation_ = NSNotificationCenter::defaultCenter()->addObserverForNameObjectUsingBlock(
      std::string("DEBUGResetUserData"), nullptr, [this](NSNotification*) { removeAllDownloads(); });
}

BBHLocalTrackDatabase::~BBHLocalTrackDatabase() {
  NSNotificationCenter::defaultCenter()->removeObserver(resetObservation_.get());
}

Ref<BBHLocalTrackDatabase> BBHLocalTrackDatabase::sharedDatabase() {
  Ref<BBHLocalTrackDatabase>& shared = sharedSlot();
  if (!shared) shared = makeRef<BBHLocalTrackDatabase>();
  return shared;
}

// Gives up only the slot's reference: callers that still hold the old database keep it, while the
// next request builds a new one from disk.
void BBHLocalTrackDatabase::resetSharedDatabase() { sharedSlot() = nullptr; }

// Entries whose extension is "track", each made into a package; folders that are none are left
// out (the package logs why).
Ref<NSMutableArray> BBHLocalTrackDatabase::tracksInDirectory(const std::string& path) {
  Ref<NSMutableArray> tracks = NSMutableArray::array();
  Ref<NSArray> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPathError(path);
  // A folder that can't be listed, such as Documents/Tracks before any download, gives an empty
  // array, so callers need no null check.
  if (!names) return tracks;
  for (const id& name : *names) {
    Ref<NSString> entry = castRef<NSString>(name);
    // The comparison is case-sensitive: "song.track" is taken, "song.TRACK" is passed over.
    if (!entry || entry->pathExtension()->utf8() != "track") continue;
    if (Ref<BBHTrack> track = BBHTrack::createWithContentsOfDirectory(path + "/" + entry->utf8())) {
      tracks->addObject(track);
    }
  }
  return tracks;
}

// Survivors go into a new array, so the one being walked is never changed. This runs from the
// constructor while the library is still empty, so for an expired package the removal finds
// nothing in the list and its effect is to delete the files.
Ref<NSMutableArray> BBHLocalTrackDatabase::expireTracks(const Ref<NSMutableArray>& tracks) {
  Ref<NSMutableArray> current = NSMutableArray::array();
  for (const id& object : *tracks) {
    Ref<BBHTrack> track = castRef<BBHTrack>(object);
    if (track->isExpired()) {
      removeTrack(track);
    } else {
      current->addObject(track);
    }
  }
  return current;
}

// ---- lookups ----------------------------------------------------------------------------------

Ref<BBHTrack> BBHLocalTrackDatabase::trackForUniqueID(const Ref<NSString>& uniqueID) const {
  if (!uniqueID) return nullptr;
  for (const id& object : *tracks_) {
    Ref<BBHTrack> track = castRef<BBHTrack>(object);
    // A package may lack an id; it is skipped and can't match.
    if (track->uniqueID() && track->uniqueID()->isEqual(uniqueID.get())) return track;
  }
  return nullptr;
}

Ref<NSArray> BBHLocalTrackDatabase::tracksForDifficultyLevel(const Ref<NSNumber>& level) const {
  Ref<NSMutableArray> songs = NSMutableArray::array();
  if (!level) return songs;
  // Level 0 is looked up as 1, so a request for 0 returns the same songs as one for 1.
  Ref<NSNumber> wanted = level->integerValue() == 0 ? NSNumber::numberWithInt(1) : level;
  Ref<BBHTrack> boss;
  for (const id& object : *tracks_) {
    Ref<BBHTrack> track = castRef<BBHTrack>(object);
    if (!offersLevel(*track, wanted)) continue;
    if (track->isBossTrackForDifficultyLevel(wanted)) {
      // The boss is held back until the loop ends. With songs A, B and C offering the level and B
      // its boss, the result is A, C, B.
      boss = track;
    } else {
      songs->addObject(track);
    }
  }
  if (boss) songs->addObject(boss);
  return songs;
}

Ref<BBHTrack> BBHLocalTrackDatabase::bossLevelTrackForDifficultyLevel(const Ref<NSNumber>& level) const {
  if (!level) return nullptr;
  for (const id& object : *tracks_) {
    Ref<BBHTrack> track = castRef<BBHTrack>(object);
    // Being marked as boss isn't enough; the package must also offer the level. The first such
    // package in library order is returned.
    if (offersLevel(*track, level) && track->isBossTrackForDifficultyLevel(level)) return track;
  }
  return nullptr;
}

// This scan skips the expiry step, so it can include a package that has expired since the library
// was built.
Ref<NSArray> BBHLocalTrackDatabase::downloadedTracks() const { return tracksInDirectory(documentsTracksPath()); }

Ref<NSString> BBHLocalTrackDatabase::userVisibleNameForDifficultyLevel(const Ref<NSNumber>& level) const {
  // Null becomes -1 and so falls to "Unknown", as does a number above 4. Levels 0 and 1 share a
  // name, in line with the level lookup above.
  switch (level ? level->integerValue() : -1) {
    case 0:
    case 1: return "Easy"_ns;
    case 2: return "Medium"_ns;
    case 3: return "Hard"_ns;
    case 4: return "Extreme"_ns;
    default: return "Unknown"_ns;
  }
}

// ---- changes ----------------------------------------------------------------------------------

void BBHLocalTrackDatabase::changeTracks(const std::function<void(NSMutableArray&)>& change) {
  // The change runs inside the notification bracket, before this call returns, which is why
  // capturing by reference works.
  KeyValueObserving::changeValueForKey(this, "tracks", [&] { change(*tracks_); });
}

void BBHLocalTrackDatabase::addTrack(const Ref<BBHTrack>& track) {
  if (!track) return;
  changeTracks([&track](NSMutableArray& tracks) {
    // Removing first keeps equal packages from piling up: adding the same song twice leaves one
    // entry. Both steps sit in one change, so observers aren't told of a moment without the song.
    tracks.removeObject(track);
    tracks.addObject(track);
  });
}

void BBHLocalTrackDatabase::removeTrack(const Ref<BBHTrack>& track) {
  if (!track) return;
  // The list changes before the disk does, so observers reacting to it no longer find a package
  // whose folder is about to go.
  changeTracks([&track](NSMutableArray& tracks) { tracks.removeObject(track); });
  Ref<NSFileManager> files = NSFileManager::defaultManager();
  if (track->trackPath()) files->removeItemAtPathError(track->trackPath()->utf8());
  // The progress archive has its own path and is deleted even when the package has no folder path.
  files->removeItemAtPathError(track->localStatePath());
}

void BBHLocalTrackDatabase::removeAllDownloads() {
  // The packages stay on disk, so a database built later lists them again.
  changeTracks([](NSMutableArray& tracks) { tracks.removeAllObjects(); });
}

// ---- registration -----------------------------------------------------------------------------

BOPBOP_REGISTER(BBHLocalTrackDatabase) {
  // This name must stay the same as the key used in changeTracks, or observers of the property
  // would miss its changes.
  cls.property<&BBHLocalTrackDatabase::tracks>("tracks");
  cls.classMethod<&BBHLocalTrackDatabase::sharedDatabase>("sharedDatabase");
  cls.method<&BBHLocalTrackDatabase::trackForUniqueID>("trackForUniqueID:");
  cls.method<&BBHLocalTrackDatabase::tracksForDifficultyLevel>("tracksForDifficultyLevel:");
  cls.method<&BBHLocalTrackDatabase::bossLevelTrackForDifficultyLevel>("bossLevelTrackForDifficultyLevel:");
  cls.method<&BBHLocalTrackDatabase::userVisibleNameForDifficultyLevel>("userVisibleNameForDifficultyLevel:");
}
