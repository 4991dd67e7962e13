/*
 * Packs a folder into one archived object and writes it back out as a folder. Packing makes a
 * dictionary from entry name to file bytes, or to another package for a subfolder, and keeps only
 * its archived form. Expanding opens that archive, writes the files and lets nested packages
 * expand themselves, one level per call. The two coder methods carry the archived bytes, which is
 * what allows a package to sit inside another's archive.
 */
#include "songs/Zip/BBHPackageFile.h"

#include <sys/stat.h>

#include <string_view>
#include <vector>

#include "platform/foundation/FileData.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// Shared by encoding and decoding; changing it would make archives already written decode without
// their data.
constexpr const char* kPackageDataKey = "packageData";

// A name that stays inside the folder it is written to.
bool isSingleComponent(std::string_view name) {
  // Names such as "..", "a/b" or an empty one would point outside the folder or at the folder
  // itself. A zero byte would cut the path short in C calls.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

Ref<BBHPackageFile> BBHPackageFile::packageFileWithContentsOfPath(const std::string& path) {
  struct stat status{};
  // stat follows links, so the path given may itself be a link to a folder.
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return nullptr;
  auto entries = NSMutableDictionary::dictionary();
  if (Ref<NSArray> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPathError(path)) {
    for (const id& object : *names) {
      auto name = castRef<NSString>(object);
      if (!name) continue;
      const std::string entryPath = path + "/" + name->utf8();
      // lstat does not follow links, so links inside the folder match neither branch below and are
      // left out. A link back to a parent folder therefore cannot cause endless recursion.
      if (::lstat(entryPath.c_str(), &status) != 0) continue;
      id entry;
      if (S_ISDIR(status.st_mode)) {
        entry = packageFileWithContentsOfPath(entryPath);
      } else if (S_ISREG(status.st_mode)) {
        entry = FileData::dataWithContentsOfFile(entryPath);
      }
      if (entry) entries->setObjectForKey(entry, name);
    }
  }
  return makeRef<BBHPackageFile>(NSKeyedArchiver::archivedDataWithRootObject(entries));
}

void BBHPackageFile::expandToPath(const std::string& path) const {
  // Intermediate folders are not created, so the parent must exist. Nested packages meet this
  // because their parent's folder is made first.
  if (!NSFileManager::defaultManager()->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(path, false,
                                                                                                        nullptr)) {
    return;
  }
  // BBHPackageFile has to be listed, or archives with subfolders could not be read back.
  static const std::vector<Class*> kPackageClasses = {NSDictionary::staticClass(), NSString::staticClass(),
                                                      NSData::staticClass(), BBHPackageFile::staticClass()};
  Ref<NSError> error;
  auto entries = castRef<NSDictionary>(
      packageData_ ? NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(kPackageClasses, packageData_, &error)
                   : nullptr);
  if (!entries) {
    NSLog("Package file not expanded into %@: %@", path, error ? error->localizedDescription() : nullptr);
    return;
  }
  for (const auto& [key, value] : *entries) {
    auto name = castRef<NSString>(key);
    // Names come from the archive, so they are checked before being joined to the path; a rejected
    // entry is skipped and the rest go on.
    if (!name || !isSingleComponent(name->utf8())) continue;
    const std::string entryPath = path + "/" + name->utf8();
    if (auto nested = castRef<BBHPackageFile>(value)) {
      nested->expandToPath(entryPath);
    } else if (auto bytes = castRef<NSData>(value)) {
      FileData::writeDataToFile(bytes, entryPath, true);
    }
  }
}

void BBHPackageFile::encodeWithCoder(NSCoder* coder) const { coder->encodeObjectForKey(packageData_, kPackageDataKey); }

bool BBHPackageFile::initWithCoder(NSCoder* coder) {
  packageData_ = coder->decodeObjectOfClassForKey<NSData>(kPackageDataKey);
  // Succeeds even when no data was decoded; expandToPath then logs the package and writes no
  // entries.
  return true;
}

BOPBOP_REGISTER(BBHPackageFile) {}
