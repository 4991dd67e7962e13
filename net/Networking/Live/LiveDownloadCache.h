#pragma once
// Songs that a live room announces and the player does not own: fetched into the temporary folder
// (not into the song library), kept for later rounds under a total size cap with the least used
// evicted first, and remembered across launches in the user default "downloadcacheinfo". Main
// thread only.
//
// Entries are dictionaries under the song id: "uid", "savingtopath" (the package folder, directly
// inside the temporary folder), "lasthit" (a date), "downloadfinished", "size" and "hitcount"
// (numbers), and in memory only "downloadqueue". "downloadedto" is an older form of
// "savingtopath", honoured only when cleaning up at start.

#include <cstdint>
#include <string>

#include "net/Networking/DownloadQueue.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/runtime/NSObject.h"

class BBHDownloadableItem;
class BBHTrack;
class NSString;

class LiveDownloadCache : public NSObject, public DownloadQueueDelegate {
 public:
  static constexpr int64_t kCacheSizeCap = 104'857'600;  // 100 MiB
  // A song used this recently (seconds) is never evicted.
  static constexpr double kRecentUse = 1800;
  static constexpr int64_t kHitCountBound = 10'000'000;

  // Made on first use for the process: reads the record, keeps finished entries whose folders
  // still exist and deletes the folders of the rest. Tests start afresh with resetSharedCache.
  static Ref<LiveDownloadCache> sharedCache();
  static void resetSharedCache();

  // The started queue, or nil when the song is already available, already has an entry (finished
  // or not) or has an id that is not one plain file name.
  Ref<DownloadQueue> makeItemAvailable(BBHDownloadableItem* item);
  // A package read from localPathForItem; nil when there is none or it cannot be read.
  Ref<BBHTrack> localTrackForItem(BBHDownloadableItem* item);
  // The library song's folder; else a finished cached folder, counting a use; else nil.
  Ref<NSString> localPathForItem(BBHDownloadableItem* item);
  bool itemIsAvailableLocally(BBHDownloadableItem* item) const;
  // Removes a finished entry and its folder; a library song is never touched.
  void deleteLocalItem(BBHDownloadableItem* item);
  // Cancels the entry's running queue and deletes it as deleteLocalItem does.
  void nevermindAboutItem(BBHDownloadableItem* item);
  // Removes every entry's folder and forgets them all; the record stays as it was.
  void deleteAllCachedFiles();
  // Evicts the least used songs not used lately while the total is above the cap.
  void performCacheSizeMaintenance();
  void saveCacheInfo();

  void downloadQueueDidFinish(DownloadQueue* queue) override;
  // The folder of a failed download goes at once, so unfinished folders do not pile up.
  void downloadQueueDidAbortError(DownloadQueue* queue, NSError* error) override;

  const Ref<NSMutableDictionary>& info() const noexcept { return info_; }

 private:
  LiveDownloadCache();
  Ref<NSMutableDictionary> entryForQueue(DownloadQueue* queue) const;

  Ref<NSMutableDictionary> info_ = NSMutableDictionary::dictionary();
};
