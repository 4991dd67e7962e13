#pragma once
// The song library: every package of the application bundle's "Tracks" folder, then every
// downloaded package of "Tracks" under Documents, each group in folder-listing order. Lookup by
// id, the songs of a level with its boss song last, add and remove. Main thread only.

#include <functional>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"
#include "songs/BBHTrack.h"

class BBHLocalTrackDatabase : public NSObject {
  BOPBOP_CLASS(BBHLocalTrackDatabase, NSObject)

  // Reads both folders and starts observing the development reset.
  BBHLocalTrackDatabase();
  ~BBHLocalTrackDatabase() override;

  // Made on first use, for the whole process; tests start afresh with resetSharedDatabase.
  static Ref<BBHLocalTrackDatabase> sharedDatabase();
  static void resetSharedDatabase();

  const Ref<NSMutableArray>& tracks() const noexcept { return tracks_; }
  // The first package with that id: a bundled song wins over a downloaded one.
  Ref<BBHTrack> trackForUniqueID(const Ref<NSString>& uniqueID) const;
  // The packages offering the level (0 counts as 1), its boss song last; empty for nil.
  Ref<NSArray> tracksForDifficultyLevel(const Ref<NSNumber>& level) const;
  Ref<BBHTrack> bossLevelTrackForDifficultyLevel(const Ref<NSNumber>& level) const;
  // Read afresh from Documents/Tracks: new objects, not those of `tracks`.
  Ref<NSArray> downloadedTracks() const;

  Ref<NSString> userVisibleNameForDifficultyLevel(const Ref<NSNumber>& level) const;
  bool isDifficultyLevelLocked(const Ref<NSNumber>& /*level*/) const noexcept { return false; }

  // Replaces an equal package, moving the song to the end.
  void addTrack(const Ref<BBHTrack>& track);
  // Drops the package, then deletes its folder and progress archive; deletion errors are ignored.
  void removeTrack(const Ref<BBHTrack>& track);
  // Empties the list, bundled songs included; deletes nothing.
  void removeAllDownloads();

  static std::string bundleTracksPath();
  static std::string documentsTracksPath();
  // The folder's "<id>.track" entries as packages, in listing order; albums scan with it too.
  static Ref<NSMutableArray> tracksInDirectory(const std::string& path);

 private:
  Ref<NSMutableArray> expireTracks(const Ref<NSMutableArray>& tracks);
  // Every change of `tracks` goes through here, one change per call, as key-value observers of
  // "tracks" expect.
  void changeTracks(const std::function<void(NSMutableArray&)>& change);

  Ref<NSMutableArray> tracks_ = NSMutableArray::array();
  id resetObservation_;
};
