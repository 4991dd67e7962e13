#pragma once
// An album folder: "info.plist" (title, artist, the plain "genre" key, download and expiry
// dates), "artwork.png", and the album's song packages as "<id>.track" folders inside it.

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHAttributedObject.h"

class BBHAlbum : public BBHAttributedObject {
  BOPBOP_CLASS(BBHAlbum, BBHAttributedObject)

  // initWithContentsOfDirectory: nil when the folder has no readable info.plist.
  static Ref<BBHAlbum> createWithContentsOfDirectory(const std::string& folder);

  const Ref<NSString>& uniqueID() const noexcept { return uniqueID_; }
  const Ref<NSString>& albumPath() const noexcept { return albumPath_; }
  void setAlbumPath(const Ref<NSString>& path);
  const Ref<NSString>& title() const noexcept { return title_; }
  void setTitle(const Ref<NSString>& title);
  const Ref<NSString>& artist() const noexcept { return artist_; }
  void setArtist(const Ref<NSString>& artist);
  const Ref<NSString>& genre() const noexcept { return genre_; }
  void setGenre(const Ref<NSString>& genre);
  const Ref<NSDate>& downloadDate() const noexcept { return downloadDate_; }
  void setDownloadDate(const Ref<NSDate>& date) { downloadDate_ = date; }
  const Ref<NSDate>& expirationDate() const noexcept { return expirationDate_; }
  void setExpirationDate(const Ref<NSDate>& date) { expirationDate_ = date; }

  Ref<NSString> artworkFilePath() const;
  // The packages in the album folder, scanned on first use and kept.
  Ref<NSArray> tracks();

 private:
  Ref<NSString> uniqueID_;
  Ref<NSString> albumPath_;
  Ref<NSString> title_;
  Ref<NSString> artist_;
  Ref<NSString> genre_;
  Ref<NSDate> downloadDate_;
  Ref<NSDate> expirationDate_;
  Ref<NSArray> tracks_;
};
