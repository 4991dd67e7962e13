/*
 * Fetches songs into one folder per song id inside the temporary folder and keeps an entry for
 * each in info_, the state that the methods share. makeItemAvailable adds an entry and starts a
 * queue; the queue's callbacks find that entry again through the id in the queue's user info, then
 * mark it finished or clear its folder. Lookups ask the song library first and count uses of
 * finished entries, and those counts decide which song is evicted. Changes stay in memory until
 * saveCacheInfo writes them to the user defaults, from which the constructor rebuilds info_ on the
 * next start.
 */
#include "net/Networking/Live/LiveDownloadCache.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "net/Networking/BBHDownloadableItem.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "songs/BBHLocalTrackDatabase.h"
#include "songs/BBHTheme.h"
#include "songs/BBHTrack.h"

namespace {

constexpr const char* kRecordKey = "downloadcacheinfo";
constexpr const char* kUid = "uid";
constexpr const char* kSavingToPath = "savingtopath";
constexpr const char* kLastHit = "lasthit";
constexpr const char* kDownloadFinished = "downloadfinished";
constexpr const char* kSize = "size";
constexpr const char* kHitCount = "hitcount";
constexpr const char* kDownloadQueue = "downloadqueue";
constexpr const char* kDownloadedTo = "downloadedto";

Ref<LiveDownloadCache>& shared() {
  static Ref<LiveDownloadCache> cache;
  return cache;
}

// The record is read back from a file anyone may have edited: a value of another type is absent.
Ref<NSString> stringIn(const NSDictionary& entry, const char* key) { return castRef<NSString>(entry.objectForKey(key)); }
int64_t integerIn(const NSDictionary& entry, const char* key) {
  const auto number = castRef<NSNumber>(entry.objectForKey(key));
  return number ? number->longLongValue() : 0;
}
bool isFinished(const NSDictionary& entry) {
  const auto flag = castRef<NSNumber>(entry.objectForKey(kDownloadFinished));
  return flag && flag->boolValue();
}

// The song id as the name of its folder: one plain file name, so two ids never share a folder.
Ref<NSString> folderNameOf(const BBHDownloadableItem* item) {
  const Ref<NSString> uid = item ? item->uniqueIdentifier() : nullptr;
  return uid && BBHTheme::isSafeName(uid->utf8()) ? uid : nullptr;
}

// A stored folder, but only one directly inside the temporary folder: nothing else is ours to
// delete.
std::optional<std::string> cachedFolder(const NSDictionary& entry, const char* key) {
  const Ref<NSString> stored = stringIn(entry, key);
  if (!stored) return std::nullopt;
  // Normalising works on the text alone: tmp/../Documents/Keep becomes Documents/Keep, whose
  // parent is not the temporary folder, so it is refused.
  const std::filesystem::path path = std::filesystem::path(stored->utf8()).lexically_normal();
  const std::filesystem::path temporary = std::filesystem::path(ApplicationHome::temporaryPath()).lexically_normal();
  // The name check matters for a stored path such as "tmp/": its parent_path is the temporary
  // folder and its filename is empty, so the parent test alone would let the whole temporary
  // folder be deleted.
  if (path.parent_path() != temporary || !BBHTheme::isSafeName(path.filename().string())) return std::nullopt;
  return path.string();
}

void removeFolder(const std::optional<std::string>& folder) {
  if (folder) NSFileManager::defaultManager()->removeItemAtPathError(*folder);
}

bool isFolder(const std::string& path) {
  bool directory = false;
  return NSFileManager::defaultManager()->fileExistsAtPathIsDirectory(path, &directory) && directory;
}

}  // namespace

Ref<LiveDownloadCache> LiveDownloadCache::sharedCache() {
  if (!shared()) shared() = Ref<LiveDownloadCache>(new LiveDownloadCache());
  return shared();
}

void LiveDownloadCache::resetSharedCache() { shared() = nullptr; }

LiveDownloadCache::LiveDownloadCache() {
  const Ref<NSDictionary> record = NSUserDefaults::standardUserDefaults()->dictionaryForKey(kRecordKey);
  if (!record) return;
  for (const auto& [key, value] : *record) {
    const auto entry = castRef<NSDictionary>(value);
    if (!entry) continue;
    const Ref<NSString> uid = stringIn(*entry, kUid);
    const std::optional<std::string> folder = cachedFolder(*entry, kSavingToPath);
    if (uid && isFinished(*entry) && folder && isFolder(*folder)) {
      // Copied into a mutable dictionary because later uses write into the entry in place, and
      // lookups cast to that type.
      info_->setObjectForKey(NSMutableDictionary::dictionaryWithDictionary(entry), uid);
      continue;
    }
    // The older key is tried only if there is no text under the newer one; a newer path that
    // cachedFolder refuses deletes nothing.
    removeFolder(stringIn(*entry, kSavingToPath) ? folder : cachedFolder(*entry, kDownloadedTo));
  }
}

Ref<DownloadQueue> LiveDownloadCache::makeItemAvailable(BBHDownloadableItem* item) {
  const Ref<NSString> uid = folderNameOf(item);
  // The last test also refuses ids that are still loading or have failed. For a finished song
  // localTrackForItem answers first, which counts as a use.
  if (!uid || localTrackForItem(item) || info_->objectForKey(uid)) return nullptr;
  const std::string folder = ApplicationHome::temporaryPath() + "/" + uid->utf8();
  const auto entry = NSMutableDictionary::dictionaryWithEntries(
      {{kUid, uid}, {kSavingToPath, folder}, {kLastHit, NSDate::date()}});
  // In place before the queue starts, because the queue's callbacks look the entry up in info_ and
  // do nothing without one.
  info_->setObjectForKey(entry, uid);
  const Ref<DownloadQueue> queue = item->downloadToPath(folder);
  queue->setUserInfo(entry);
  queue->setDelegate(id(this));
  queue->start();
  entry->setObjectForKey(queue, kDownloadQueue);
  // Recorded at once, so a folder left by a download that never ends is cleaned up next start.
  saveCacheInfo();
  return queue;
}

Ref<BBHTrack> LiveDownloadCache::localTrackForItem(BBHDownloadableItem* item) {
  const Ref<NSString> path = localPathForItem(item);
  return path ? BBHTrack::createWithContentsOfDirectory(path->utf8()) : nullptr;
}

Ref<NSString> LiveDownloadCache::localPathForItem(BBHDownloadableItem* item) {
  const Ref<NSString> uid = item ? item->uniqueIdentifier() : nullptr;
  if (!uid) return nullptr;
  if (const Ref<BBHTrack> owned = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(uid)) return owned->trackPath();
  const auto entry = castRef<NSMutableDictionary>(info_->objectForKey(uid));
  if (!entry || !isFinished(*entry)) return nullptr;
  entry->setObjectForKey(NSNumber::numberWithLongLong(integerIn(*entry, kHitCount) + 1), kHitCount);
  entry->setObjectForKey(NSDate::date(), kLastHit);
  return stringIn(*entry, kSavingToPath);
}

// Asks the library alone: a finished cached song answers false, and no use is counted.
bool LiveDownloadCache::itemIsAvailableLocally(BBHDownloadableItem* item) const {
  const Ref<NSString> uid = item ? item->uniqueIdentifier() : nullptr;
  return uid && BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(uid);
}

void LiveDownloadCache::deleteLocalItem(BBHDownloadableItem* item) {
  const Ref<NSString> uid = item ? item->uniqueIdentifier() : nullptr;
  const auto entry = uid ? castRef<NSDictionary>(info_->objectForKey(uid)) : nullptr;
  if (!entry || !isFinished(*entry)) return;
  removeFolder(cachedFolder(*entry, kSavingToPath));
  info_->removeObjectForKey(uid);
}

void LiveDownloadCache::nevermindAboutItem(BBHDownloadableItem* item) {
  const Ref<NSString> uid = item ? item->uniqueIdentifier() : nullptr;
  const auto entry = uid ? castRef<NSMutableDictionary>(info_->objectForKey(uid)) : nullptr;
  if (!entry) return;
  // Cancelled first, so that the queue is not writing into a folder being deleted. For an
  // unfinished song deleteLocalItem does nothing: its entry stays, without the queue, and
  // makeItemAvailable keeps refusing that id.
  if (const auto queue = castRef<DownloadQueue>(entry->objectForKey(kDownloadQueue))) queue->cancelAllDownloads();
  deleteLocalItem(item);
  entry->removeObjectForKey(kDownloadQueue);
}

void LiveDownloadCache::deleteAllCachedFiles() {
  for (const auto& [uid, value] : *info_) {
    if (const auto entry = castRef<NSDictionary>(value)) removeFolder(cachedFolder(*entry, kSavingToPath));
  }
  info_ = NSMutableDictionary::dictionary();
}

// Each pass adds up the sizes and removes one song, until the total fits or no song may go. With
// songs of 60, 30 and 20 MiB the total is 110; if the first is chosen, 50 remain and the loop
// ends.
void LiveDownloadCache::performCacheSizeMaintenance() {
  for (;;) {
    int64_t total = 0;
    int64_t fewestHits = kHitCountBound;
    id chosen;
    int64_t chosenSize = 0;
    for (const auto& [uid, value] : *info_) {
      const auto entry = castRef<NSDictionary>(value);
      if (!entry) continue;
      const int64_t size = integerIn(*entry, kSize);
      total += size;
      const auto lastHit = castRef<NSDate>(entry->objectForKey(kLastHit));
      // Unfinished entries have no size, so removing them would not lower the total. A song
      // without a date may go; fabs makes a date slightly in the future count as recent too.
      if (size <= 0 || (lastHit && std::fabs(lastHit->timeIntervalSinceNow()) < kRecentUse)) continue;
      const int64_t hits = integerIn(*entry, kHitCount);
      // As the search starts from kHitCountBound, a song with that many hits is not chosen. Among
      // equals the first one met is.
      if (hits < fewestHits) {
        fewestHits = hits;
        chosen = uid;
        chosenSize = size;
      }
    }
    if (total <= kCacheSizeCap || !chosen) return;
    removeFolder(cachedFolder(*castRef<NSDictionary>(info_->objectForKey(chosen)), kSavingToPath));
    info_->removeObjectForKey(chosen);
    if (total - chosenSize <= kCacheSizeCap) return;
  }
}

void LiveDownloadCache::saveCacheInfo() {
  auto record = NSMutableDictionary::dictionary();
  for (const auto& [uid, value] : *info_) {
    const auto entry = castRef<NSDictionary>(value);
    if (!entry) continue;
    // The queue is taken out of a copy: it is no value the user defaults can store, but the live
    // entry still needs it for nevermindAboutItem.
    auto stored = NSMutableDictionary::dictionaryWithDictionary(entry);
    stored->removeObjectForKey(kDownloadQueue);
    record->setObjectForKey(stored, uid);
  }
  NSUserDefaults::standardUserDefaults()->setObjectForKey(record, kRecordKey);
}

Ref<NSMutableDictionary> LiveDownloadCache::entryForQueue(DownloadQueue* queue) const {
  const Ref<NSDictionary> userInfo = queue ? queue->userInfo() : nullptr;
  const auto uid = userInfo ? castRef<NSString>(userInfo->objectForKey(kUid)) : nullptr;
  return uid ? castRef<NSMutableDictionary>(info_->objectForKey(uid)) : nullptr;
}

void LiveDownloadCache::downloadQueueDidFinish(DownloadQueue* queue) {
  const Ref<NSMutableDictionary> entry = entryForQueue(queue);
  if (!entry) return;
  // The flag and the size are set before the maintenance so that this song counts towards the
  // total. The save comes last so that the record leaves out what was evicted.
  entry->setObjectForKey(NSNumber::numberWithBool(true), kDownloadFinished);
  entry->setObjectForKey(NSNumber::numberWithLongLong(queue->totalBytesLoaded()), kSize);
  performCacheSizeMaintenance();
  saveCacheInfo();
}

void LiveDownloadCache::downloadQueueDidAbortError(DownloadQueue* queue, NSError*) {
  // The entry itself stays, unfinished, so makeItemAvailable refuses this id until a restart, when
  // the constructor drops it.
  if (const Ref<NSMutableDictionary> entry = entryForQueue(queue)) removeFolder(cachedFolder(*entry, kSavingToPath));
}
