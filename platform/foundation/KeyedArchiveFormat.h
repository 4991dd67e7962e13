#pragma once
// The names of the keyed-archive property list that the archiver writes and the unarchiver reads.

#include <cstdint>
#include <string>
#include <string_view>

namespace keyed_archive {

inline constexpr const char* kArchiver = "$archiver";
inline constexpr const char* kArchiverName = "NSKeyedArchiver";
inline constexpr const char* kVersion = "$version";
inline constexpr uint64_t kVersionNumber = 100000;
inline constexpr const char* kTop = "$top";
inline constexpr const char* kObjects = "$objects";
inline constexpr const char* kNull = "$null";
inline constexpr const char* kClass = "$class";
inline constexpr const char* kClassName = "$classname";
inline constexpr const char* kClasses = "$classes";
inline constexpr const char* kRootKey = "root";
inline constexpr const char* kObjectsKey = "NS.objects";
inline constexpr const char* kKeysKey = "NS.keys";
inline constexpr const char* kStringKey = "NS.string";
inline constexpr const char* kDataKey = "NS.data";
inline constexpr const char* kTimeKey = "NS.time";

// Keys of the archive's own start with "$"; a coded key that does too gets one more.
inline std::string escapedKey(std::string_view key) {
  std::string escaped;
  escaped.reserve(key.size() + 1);
  if (!key.empty() && key[0] == '$') escaped += '$';
  escaped += key;
  return escaped;
}

}  // namespace keyed_archive
