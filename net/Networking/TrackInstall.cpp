/*
 * Derives an item's download folder and later recovers the installed folder's path by cutting the
 * same suffix off, so both functions have to agree on that suffix. The download is read as a song
 * before the exchange, so a bad one is dropped while the earlier version is untouched, and again
 * from its final path, so the library gets a track created there.
 */
#include "net/Networking/TrackInstall.h"

#include "net/Networking/BBHDownloadableItem.h"
#include "net/Networking/FolderExchange.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "songs/BBHLocalTrackDatabase.h"
#include "songs/BBHTheme.h"
#include "songs/BBHTrack.h"

namespace {

constexpr std::string_view kDownloadExtension = ".download";

}  // namespace

std::string trackDownloadFolder(const BBHDownloadableItem& item) {
  Ref<NSString> identifier = item.uniqueIdentifier();
  Ref<NSString> type = item.type();
  if (!identifier || !type || !BBHTheme::isSafeName(identifier->utf8()) || !BBHTheme::isSafeName(type->utf8())) return {};
  return BBHLocalTrackDatabase::documentsTracksPath() + "/" + identifier->utf8() + "." + type->utf8() +
         std::string(kDownloadExtension);
}

Ref<BBHTrack> installDownloadedTrack(const std::string& downloadFolder) {
  auto files = NSFileManager::defaultManager();
  // The bare suffix is refused too, because cutting it would leave an empty install path.
  if (!downloadFolder.ends_with(kDownloadExtension) || downloadFolder.size() == kDownloadExtension.size()) return nullptr;
  // For example, "Tracks/song-1.track.download" becomes "Tracks/song-1.track".
  const std::string installed = downloadFolder.substr(0, downloadFolder.size() - kDownloadExtension.size());
  if (!BBHTrack::createWithContentsOfDirectory(downloadFolder)) {
    files->removeItemAtPathError(downloadFolder);
    return nullptr;
  }
  Ref<NSError> error;
  if (!exchangeIntoPlace(downloadFolder, installed, &error)) {
    NSLog("The downloaded song cannot be installed: %@", error);
    files->removeItemAtPathError(downloadFolder);
    return nullptr;
  }
  Ref<BBHTrack> track = BBHTrack::createWithContentsOfDirectory(installed);
  if (track) BBHLocalTrackDatabase::sharedDatabase()->addTrack(track);
  return track;
}
