#pragma once
// One zip file on disk, extracted with decompress_path; failure comes back as an error of
// BBHZipArchiveErrorDomain, code 1, without details (the extraction logs the reason).

#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"
#include "songs/Zip/ZipExtraction.h"

extern const char* const BBHZipArchiveErrorDomain;  // "BBHZipArchiveErrorDomain"

class BBHZipArchive : public NSObject {
  BOPBOP_CLASS(BBHZipArchive, NSObject)

  BBHZipArchive(const std::string& path, const ZipLimits& limits);

  // zipArchiveWithContentsOfFile: and initWithContentsOfFile:. Nil when no file is at the path.
  static Ref<BBHZipArchive> zipArchiveWithContentsOfFile(const std::string& path,
                                                         const ZipLimits& limits = kSongPackageZipLimits);

  const Ref<NSString>& zipFilepath() const noexcept { return zipFilepath_; }
  void setZipFilepath(const Ref<NSString>& path);
  const ZipLimits& limits() const noexcept { return limits_; }

  // A folder path without a trailing "/" gets one.
  bool decompressToDirectoryError(const std::string& folder, Ref<NSError>* error = nullptr) const;

 private:
  Ref<NSString> zipFilepath_;
  ZipLimits limits_;
};
