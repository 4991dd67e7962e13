/*
 * Does file operations by path with POSIX calls and std::filesystem, using the non-throwing forms
 * and turning error numbers into NSError values. Operations answer false or nil on failure and
 * pass the details through the optional error argument. Moving tries a rename first and falls back
 * on this class's own copy and remove when the two paths are on different file systems. Checks
 * made before removing, moving or copying look at a link itself, while the public existence
 * queries follow it.
 */
#include "platform/foundation/NSFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/FileData.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

const char* const NSFileType = "NSFileType";
const char* const NSFileTypeDirectory = "NSFileTypeDirectory";
const char* const NSFileTypeRegular = "NSFileTypeRegular";
const char* const NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
const char* const NSFileTypeUnknown = "NSFileTypeUnknown";
const char* const NSFileSize = "NSFileSize";
const char* const NSFileModificationDate = "NSFileModificationDate";
const char* const NSFilePosixPermissions = "NSFilePosixPermissions";

namespace fs = std::filesystem;

namespace {

// Reports and answers in one step, so that callers can write "succeeded || failed(...)".
bool failed(Ref<NSError>* error, int number, const std::string& path) {
  return reportError(error, posixError(number, path));
}

// lstat doesn't follow links, so a link whose target is gone still counts as an item that can be
// moved or removed, or that blocks a destination.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

Ref<NSFileManager> NSFileManager::defaultManager() {
  // Made on the first call and shared from then on; the language makes this initialisation happen
  // once even with several threads.
  static const Ref<NSFileManager> shared = makeRef<NSFileManager>();
  return shared;
}

// stat follows links, so a link with a missing target answers false here.
bool NSFileManager::fileExistsAtPath(const std::string& path) const {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool NSFileManager::fileExistsAtPathIsDirectory(const std::string& path, bool* isDirectory) const {
  struct stat info {};
  bool found = ::stat(path.c_str(), &info) == 0;
  // The output is written even when nothing is found, as false; the mode is read only after stat
  // has filled it in.
  if (isDirectory) *isDirectory = found && S_ISDIR(info.st_mode);
  return found;
}

bool NSFileManager::createDirectoryAtPathWithIntermediateDirectoriesAttributesError(const std::string& path,
                                                                                    bool intermediate,
                                                                                    const Ref<NSDictionary>&,
                                                                                    Ref<NSError>* error) const {
  // Without intermediates the parent must exist, and a directory already at the path is an error
  // (EEXIST). With intermediates an existing directory counts as success.
  if (!intermediate) return ::mkdir(path.c_str(), 0755) == 0 || failed(error, errno, path);
  std::error_code code;
  fs::create_directories(path, code);
  bool isDirectory = false;
  // Judges by what is at the path now, not by the code, so a directory that was already there or
  // was made by another process meanwhile is fine. ENOTDIR serves when something else is there but
  // no error was given.
  if (fileExistsAtPathIsDirectory(path, &isDirectory) && isDirectory) return true;
  return failed(error, code ? code.value() : ENOTDIR, path);
}

bool NSFileManager::createFileAtPathContentsAttributes(const std::string& path, const Ref<NSData>& contents,
                                                       const Ref<NSDictionary>&) const {
  // Nil contents create an empty file.
  return FileData::writeDataToFile(contents ? contents : NSData::data(), path, true);
}

bool NSFileManager::removeItemAtPathError(const std::string& path, Ref<NSError>* error) const {
  // remove_all treats a missing path as success with nothing removed, so absence has to be
  // reported beforehand.
  if (!exists(path)) return failed(error, ENOENT, path);
  std::error_code code;
  fs::remove_all(path, code);
  return !code || failed(error, code.value(), path);
}

bool NSFileManager::moveItemAtPathToPathError(const std::string& source, const std::string& destination,
                                              Ref<NSError>* error) const {
  if (!exists(source)) return failed(error, ENOENT, source);
  // RENAME_NOREPLACE makes the check and the move one atomic step: an existing destination gives
  // EEXIST, where a plain rename could overwrite it.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Saved at once, because later calls may change errno.
  int number = errno;
  if (number == EINVAL || number == ENOSYS) {
    // A file system without no-replace renames: check, then rename.
    if (exists(destination)) return failed(error, EEXIST, destination);
    if (::rename(source.c_str(), destination.c_str()) == 0) return true;
    number = errno;
  }
  // EXDEV means the paths are on different file systems, where a rename can't work; other errors
  // are final.
  if (number != EXDEV) return failed(error, number, destination);
  // The source is removed only after the whole copy succeeded, so a failed copy leaves it in
  // place.
  return copyItemAtPathToPathError(source, destination, error) && removeItemAtPathError(source, error);
}

bool NSFileManager::copyItemAtPathToPathError(const std::string& source, const std::string& destination,
                                              Ref<NSError>* error) const {
  if (!exists(source)) return failed(error, ENOENT, source);
  if (exists(destination)) return failed(error, EEXIST, destination);
  std::error_code code;
  // Directories are copied with their contents, and links are copied as links instead of the files
  // they point to.
  fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
  if (!code) return true;
  // A copy that stopped part-way is not left behind looking complete.
  std::error_code ignored;
  // Uses its own error code, so that a failing clean-up can't replace the reason the copy failed.
  fs::remove_all(destination, ignored);
  return failed(error, code.value(), destination);
}

Ref<NSArray> NSFileManager::contentsOfDirectoryAtPathError(const std::string& path, Ref<NSError>* error) const {
  std::error_code code;
  std::vector<std::string> names;
  // Opening and each step report through the code, which is tested before the iterator is used. An
  // error ends the loop, and the names gathered so far are then dropped instead of being returned
  // as a full listing.
  for (fs::directory_iterator entry(path, code), end; !code && entry != end; entry.increment(code)) {
    names.push_back(entry->path().filename().string());
  }
  if (code) {
    failed(error, code.value(), path);
    return nullptr;
  }
  // Directory order is unspecified, so sorting makes the result repeatable. The comparison is by
  // bytes: "B" comes before "a".
  std::sort(names.begin(), names.end());
  std::vector<id> objects;
  objects.reserve(names.size());
  for (auto& name : names) {
    // A name that gives no string is skipped, since a nil must not enter the array.
    if (auto string = NSString::stringWithUTF8String(name)) objects.push_back(string);
  }
  return NSArray::arrayWithVector(std::move(objects));
}

Ref<NSDictionary> NSFileManager::attributesOfItemAtPathError(const std::string& path, Ref<NSError>* error) const {
  struct stat info {};
  // A link is described as itself, which is also what lets the type below come out as a symbolic
  // link.
  if (::lstat(path.c_str(), &info) != 0) {
    failed(error, errno, path);
    return nullptr;
  }
  const char* type = S_ISDIR(info.st_mode)   ? NSFileTypeDirectory
                     : S_ISREG(info.st_mode) ? NSFileTypeRegular
                     : S_ISLNK(info.st_mode) ? NSFileTypeSymbolicLink
                                             : NSFileTypeUnknown;
  // Joins whole seconds and nanoseconds: 10 s and 500000000 ns give 10.5.
  double modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
  // st_mode also holds the file type, so the mask keeps just the permission and special bits:
  // octal 100644 becomes 644, stored as the number 420.
  return NSDictionary::dictionaryWithEntries({
      {NSFileType, type},
      {NSFileSize, static_cast<unsigned long long>(info.st_size)},
      {NSFileModificationDate, NSDate::dateWithTimeIntervalSince1970(modified)},
      {NSFilePosixPermissions, static_cast<unsigned long>(info.st_mode & 07777)},
  });
}

BOPBOP_REGISTER(NSFileManager) {}
