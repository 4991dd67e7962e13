/*
 * Finds resource files, property lists and translated texts beneath a folder. The main bundle is
 * shared by the process and guarded by a global mutex, while each bundle guards its own cached
 * Info.plist and string tables with a mutex of its own. A text lookup goes from the table cache to
 * a .strings file found by the resource search, and falls back to the given value or the key.
 */
#include "platform/foundation/NSBundle.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string programFolder() {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  std::string path(buffer, size_t(length));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string findResources() {
  // A non-empty setting wins and is taken as it stands, without checking that the folder exists.
  if (const char* named = std::getenv("BOPBOP_RESOURCES"); named && *named) return named;
  std::string folder = programFolder();
  // Tried in order from the program's folder: for /opt/app/bin that is /opt/app/bin/resources,
  // then /opt/app/resources. The program's own folder is the last resort.
  for (const char* relative : {"/resources", "/../resources", "/../../resources", "/../share/bopbop/resources"}) {
    if (isFolder(folder + relative)) return folder + relative;
  }
  return folder;
}

std::mutex mainMutex;
Ref<NSBundle> mainShared;

}  // namespace

// Trailing slashes go because later paths add their own; a lone "/" is kept.
NSBundle::NSBundle(std::string path) : path_(std::move(path)) {
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

Ref<NSBundle> NSBundle::mainBundle() {
  std::lock_guard lock(mainMutex);
  if (!mainShared) {
    mainShared = makeRef<NSBundle>(findResources());
    mainShared->loaded_ = true;
  }
  return mainShared;
}

void NSBundle::setMainBundlePath(const std::string& path) {
  std::lock_guard lock(mainMutex);
  // An empty path forgets the shared bundle, and the next mainBundle call searches again. Holders
  // of the old bundle keep it alive through their references.
  mainShared = path.empty() ? nullptr : makeRef<NSBundle>(path);
  if (mainShared) mainShared->loaded_ = true;
}

Ref<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
  return isFolder(path) ? makeRef<NSBundle>(path) : nullptr;
}

Ref<NSBundle> NSBundle::bundleForClass(const Class*) { return mainBundle(); }

bool NSBundle::load() {
  loaded_ = isFolder(path_);
  return loaded_;
}

Ref<NSString> NSBundle::pathForResourceOfType(std::string_view name, std::string_view type) const {
  return pathForResourceOfTypeInDirectory(name, type, {});
}

Ref<NSString> NSBundle::pathForResourceOfTypeInDirectory(std::string_view name, std::string_view type,
                                                         std::string_view directory) const {
  if (name.empty()) return nullptr;
  std::string file(name);
  if (!type.empty()) {
    // The type may come with or without its dot: "png" and ".png" name the same file.
    if (type.front() != '.') file += '.';
    file += type;
  }
  std::string folder = path_;
  if (!directory.empty()) folder += "/" + std::string(directory);
  // The plain folder is tried before the English one: "title", "png" and "ui" look for
  // ui/title.png, then ui/en.lproj/title.png.
  for (const std::string& candidate : {folder + "/" + file, folder + "/en.lproj/" + file}) {
    if (exists(candidate)) return NSString::stringWithUTF8String(candidate);
  }
  return nullptr;
}

Ref<NSDictionary> NSBundle::infoDictionary() const {
  std::lock_guard lock(mutex_);
  if (!info_) {
    info_ = PropertyListFile::dictionaryWithContentsOfFile(path_ + "/Info.plist");
    // An empty dictionary stands in when nothing could be read, so the file is not tried again and
    // callers always get an object.
    if (!info_) info_ = NSDictionary::dictionary();
  }
  return info_;
}

id NSBundle::objectForInfoDictionaryKey(std::string_view key) const { return infoDictionary()->objectForKey(key); }

Ref<NSString> NSBundle::bundleIdentifier() const { return castRef<NSString>(objectForInfoDictionaryKey("CFBundleIdentifier")); }

Ref<NSString> NSBundle::bundleVersion() const { return castRef<NSString>(objectForInfoDictionaryKey("CFBundleVersion")); }

Ref<NSDictionary> NSBundle::stringTable(std::string_view table) const {
  std::string name(table.empty() ? "Localizable" : table);
  {
    // The lock covers only the lookup and is released while the file is read, so a slow load does
    // not hold up other tables.
    std::lock_guard lock(mutex_);
    if (auto found = tables_.find(name); found != tables_.end()) return found->second;
  }
  Ref<NSDictionary> loaded;
  if (auto path = pathForResourceOfType(name, "strings")) loaded = PropertyListFile::dictionaryWithContentsOfFile(path->utf8());
  if (!loaded) loaded = NSDictionary::dictionary();
  std::lock_guard lock(mutex_);
  // Two threads may have loaded the same table meanwhile. emplace keeps the one stored first, and
  // both callers get that one.
  return tables_.emplace(name, loaded).first->second;
}

Ref<NSString> NSBundle::localizedStringForKeyValueTable(std::string_view key, std::string_view value,
                                                        std::string_view table) const {
  if (auto text = castRef<NSString>(stringTable(table)->objectForKey(key))) return text;
  // Without a translation, the caller's value is returned, or the key itself when the value is
  // empty, so the result is never nil for lack of an entry.
  return NSString::stringWithUTF8String(value.empty() ? key : value);
}

// The second argument has no effect on the result; the lookup uses the default table and falls
// back to the key.
Ref<NSString> NSLocalizedString(std::string_view key, std::string_view) {
  return NSBundle::mainBundle()->localizedStringForKeyValueTable(key, {}, {});
}

BOPBOP_REGISTER(NSBundle) {}
