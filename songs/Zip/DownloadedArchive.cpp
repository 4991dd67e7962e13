/*
 * Puts the extracted content of an archive at the archive's own path, working through sibling
 * names made by adding a suffix. Extraction runs to its end in the side folder before the archive
 * is touched, so a half-extracted tree does not appear at the path.
 */
#include "songs/Zip/DownloadedArchive.h"

#include <sys/stat.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

namespace {

// The folder's only entry when it is a real folder (not a link) named like the destination.
Ref<NSString> loneFolderNamedLike(const std::string& path) {
  Ref<NSArray> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPathError(path);
  if (!names || names->count() != 1) return nullptr;
  auto name = castRef<NSString>(names->objectAtIndex(0));
  auto own = NSString::stringWithUTF8String(path)->lastPathComponent();
  // "SONG.Track" inside "song.track" counts as the same name.
  if (!name || !own || name->caseInsensitiveCompare(own.get()) != NSOrderedSame) return nullptr;
  struct stat status{};
  // lstat looks at the entry itself. A link to "." would pass stat as a folder, and hoisting it
  // would move the link and then delete the content.
  if (::lstat((path + "/" + name->utf8()).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return nullptr;
  return name;
}

}  // namespace

bool extractDownloadedArchive(const std::string& path, const ZipLimits& limits) {
  auto files = NSFileManager::defaultManager();
  const std::string decompressed = path + ".decompressed";
  files->removeItemAtPathError(decompressed);  // left by an earlier, interrupted run
  if (!decompress_path(path.c_str(), (decompressed + "/").c_str(), limits)) {
    files->removeItemAtPathError(decompressed);
    files->removeItemAtPathError(path);
    return false;
  }
  Ref<NSError> error;
  // The archive must give up the path before the folder can take it; error tells of the first step
  // that failed.
  if (!files->removeItemAtPathError(path, &error) || !files->moveItemAtPathToPathError(decompressed, path, &error)) {
    NSLog("The archive %@ was extracted but cannot be put in its place: %@", path, error);
    files->removeItemAtPathError(decompressed);
    return false;
  }
  if (Ref<NSString> lone = loneFolderNamedLike(path)) {
    // The inner folder cannot move straight onto its own parent, so it steps out beside it, the
    // emptied parent goes, and it moves back.
    const std::string hoisted = path + ".hoisted_folder";
    if (!files->moveItemAtPathToPathError(path + "/" + lone->utf8(), hoisted, &error) ||
        !files->removeItemAtPathError(path, &error) || !files->moveItemAtPathToPathError(hoisted, path, &error)) {
      NSLog("The single folder of %@ cannot be hoisted: %@", path, error);
      return false;
    }
  }
  return true;
}
