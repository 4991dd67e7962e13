/*
 * Turns an album folder into an object in two stages. The factory reads the property list at once
 * and gives up with null if it can't, then fills the text and date fields through the setters. The
 * songs wait until they are first asked for, when the track database scans the folder. Artwork
 * path and song scan both start from the stored album path, while the id is fixed at creation and
 * has no setter.
 */
#include "songs/BBHAlbum.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHDownloadableItemKeys.h"
#include "songs/BBHLocalTrackDatabase.h"

namespace {
// Null stays null, so a setter can clear a field, and a key absent from the property list leaves
// its field empty.
Ref<NSString> copyOf(const Ref<NSString>& text) { return text ? NSString::stringWithString(text) : nullptr; }
}  // namespace

Ref<BBHAlbum> BBHAlbum::createWithContentsOfDirectory(const std::string& folder) {
  Ref<NSString> path = NSString::stringWithUTF8String(folder);
  if (!path) return nullptr;
  Ref<NSDictionary> info = PropertyListFile::dictionaryWithContentsOfFile(folder + "/info.plist");
  if (!info) {
    NSLog("Album %@ skipped: no readable info.plist", path);
    return nullptr;
  }
  Ref<BBHAlbum> album = makeRef<BBHAlbum>();
  // The id comes from the folder name, not from the property list: ".../Nights.album" gives
  // "Nights".
  album->uniqueID_ = path->lastPathComponent()->stringByDeletingPathExtension();
  album->albumPath_ = path;
  // A missing key or a value of another class becomes null here and in the casts below, so an
  // album can exist without a title or dates.
  album->setTitle(castRef<NSString>(info->objectForKey(kBBHDownloadableItemTitleKey)));
  album->setArtist(castRef<NSString>(info->objectForKey(kBBHDownloadableItemSubtitleKey)));
  album->setGenre(castRef<NSString>(info->objectForKey("genre")));
  album->setDownloadDate(castRef<NSDate>(info->objectForKey(kBBHDownloadableItemDownloadDateKey)));
  album->setExpirationDate(castRef<NSDate>(info->objectForKey(kBBHDownloadableItemExpirationDateKey)));
  return album;
}

void BBHAlbum::setAlbumPath(const Ref<NSString>& path) { albumPath_ = copyOf(path); }
void BBHAlbum::setTitle(const Ref<NSString>& title) { title_ = copyOf(title); }
void BBHAlbum::setArtist(const Ref<NSString>& artist) { artist_ = copyOf(artist); }
void BBHAlbum::setGenre(const Ref<NSString>& genre) { genre_ = copyOf(genre); }

Ref<NSString> BBHAlbum::artworkFilePath() const {
  return albumPath_ ? albumPath_->stringByAppendingPathComponent("artwork.png") : nullptr;
}

Ref<NSArray> BBHAlbum::tracks() {
  // The scan returns an empty array rather than null when it finds nothing, so an empty result is
  // kept too. Without a path nothing is stored, and a later call can still scan.
  if (!tracks_ && albumPath_) tracks_ = BBHLocalTrackDatabase::tracksInDirectory(albumPath_->utf8());
  return tracks_;
}

// ---- registration -----------------------------------------------------------------------------

BOPBOP_REGISTER(BBHAlbum) {
  cls.property<&BBHAlbum::uniqueID>("uniqueID");
  cls.property<&BBHAlbum::albumPath, &BBHAlbum::setAlbumPath>("albumPath", {.storage = PropertyStorage::Copy});
  cls.property<&BBHAlbum::title, &BBHAlbum::setTitle>("title", {.storage = PropertyStorage::Copy});
  cls.property<&BBHAlbum::artist, &BBHAlbum::setArtist>("artist", {.storage = PropertyStorage::Copy});
  cls.property<&BBHAlbum::genre, &BBHAlbum::setGenre>("genre", {.storage = PropertyStorage::Copy});
  cls.property<&BBHAlbum::downloadDate, &BBHAlbum::setDownloadDate>("downloadDate", {.storage = PropertyStorage::Copy});
  cls.property<&BBHAlbum::expirationDate, &BBHAlbum::setExpirationDate>("expirationDate",
                                                                         {.storage = PropertyStorage::Copy});
  cls.property<&BBHAlbum::tracks>("tracks");
  cls.method<&BBHAlbum::artworkFilePath>("artworkFilePath");
}
