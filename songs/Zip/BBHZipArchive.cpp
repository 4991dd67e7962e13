/*
 * Ties a zip file's path and limits to decompress_path and turns its integer result into a bool
 * with an optional NSError. The factory asks just whether something exists at the path; whether it
 * is an archive shows on extraction, which opens it anew each time.
 */
#include "songs/Zip/BBHZipArchive.h"

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/runtime/ClassBuilder.h"

const char* const BBHZipArchiveErrorDomain = "BBHZipArchiveErrorDomain";

BBHZipArchive::BBHZipArchive(const std::string& path, const ZipLimits& limits)
    : zipFilepath_(NSString::stringWithUTF8String(path)), limits_(limits) {}

Ref<BBHZipArchive> BBHZipArchive::zipArchiveWithContentsOfFile(const std::string& path, const ZipLimits& limits) {
  if (!NSFileManager::defaultManager()->fileExistsAtPath(path)) return nullptr;
  return makeRef<BBHZipArchive>(path, limits);
}

void BBHZipArchive::setZipFilepath(const Ref<NSString>& path) {
  zipFilepath_ = path ? NSString::stringWithString(path) : nullptr;
}

bool BBHZipArchive::decompressToDirectoryError(const std::string& folder, Ref<NSError>* error) const {
  // make_dirs leaves out whatever follows the last "/": "/a/b" would have just "/a" made, "/a/b/"
  // has both.
  std::string destination = folder.ends_with('/') ? folder : folder + "/";
  if (zipFilepath_ && decompress_path(zipFilepath_->UTF8String(), destination.c_str(), limits_)) return true;
  return reportError(error, NSError::errorWithDomainCodeUserInfo(BBHZipArchiveErrorDomain, 1, nullptr));
}

BOPBOP_REGISTER(BBHZipArchive) {}
