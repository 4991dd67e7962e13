#pragma once
// A folder of resources. The main bundle is the installed resources/ folder: the one named by
// BOPBOP_RESOURCES, else the first resources/ found beside the program or up to two folders above
// it (the build puts programs in build/bin, the folder lies at the repository's root), else
// share/bopbop/resources beside the program's folder. Tests point it elsewhere with
// setMainBundlePath.
//
// Resources are looked up in the bundle (or the given subfolder) and then in its "en.lproj".
// Text tables are property-list dictionaries named <table>.strings ("Localizable" by default),
// keyed by the English text.

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/NSDictionary.h"

#include "platform/runtime/NSObject.h"

class Class;
class NSString;

class NSBundle : public NSObject {
  BOPBOP_CLASS(NSBundle, NSObject)

  NSBundle() = default;
  explicit NSBundle(std::string path);

  static Ref<NSBundle> mainBundle();
  // An empty path finds the main bundle again.
  static void setMainBundlePath(const std::string& path);
  // Nil when there is no folder at the path.
  static Ref<NSBundle> bundleWithPath(const std::string& path);
  // Every class is built into the program, so this is the main bundle.
  static Ref<NSBundle> bundleForClass(const Class* cls);

  const std::string& bundlePath() const noexcept { return path_; }
  const std::string& resourcePath() const noexcept { return path_; }
  // A resource bundle holds no code: loading only checks that its folder is there.
  bool load();
  bool isLoaded() const noexcept { return loaded_; }

  // `type` empty: the name is the whole file name. A folder (a bundle inside) is a resource too.
  // Nil when nothing of that name exists.
  Ref<NSString> pathForResourceOfType(std::string_view name, std::string_view type) const;
  Ref<NSString> pathForResourceOfTypeInDirectory(std::string_view name, std::string_view type,
                                                 std::string_view directory) const;

  // Info.plist of the bundle, empty when it has none.
  Ref<NSDictionary> infoDictionary() const;
  id objectForInfoDictionaryKey(std::string_view key) const;
  Ref<NSString> bundleIdentifier() const;  // "CFBundleIdentifier"
  Ref<NSString> bundleVersion() const;     // "CFBundleVersion"

  // The table's text for the key; a missing entry answers `value` when given, else the key.
  Ref<NSString> localizedStringForKeyValueTable(std::string_view key, std::string_view value,
                                                std::string_view table) const;

 private:
  Ref<NSDictionary> stringTable(std::string_view table) const;

  std::string path_;
  bool loaded_ = false;
  mutable std::mutex mutex_;
  mutable Ref<NSDictionary> info_;
  mutable std::unordered_map<std::string, Ref<NSDictionary>> tables_;
};

// The main bundle's text for the key; the comment is for translators only.
Ref<NSString> NSLocalizedString(std::string_view key, std::string_view comment);
