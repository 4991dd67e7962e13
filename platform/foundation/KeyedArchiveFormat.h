#pragma once
// The names of the keyed-archive property list that the archiver writes and the unarchiver reads,
// and how a reference between its objects is recognised.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyListNode.h"

namespace keyed_archive {

inline constexpr const char* kArchiver = "$archiver";
inline constexpr const char* kArchiverName = "NSKeyedArchiver";
inline constexpr const char* kVersion = "$version";
inline constexpr uint64_t kVersionNumber = 100000;
inline constexpr const char* kTop = "$top";
inline constexpr const char* kObjects = "$objects";
inline constexpr const char* kNull = "$null";
inline constexpr const char* kClass = "$class";
inline constexpr const char* kClassNameKey = "$classname";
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

// A reference: a UID node of a binary list, or the {"CF$UID": n} dictionary an XML list has.
inline bool uidOf(const PropertyListNode& node, uint64_t* value) {
  switch (node.type()) {
    case PropertyListType::UID:
      *value = node.uid();
      return true;
    case PropertyListType::Dictionary: {
      if (node.count() != 1) return false;
      const PropertyListNode number = node.valueForKey("CF$UID");
      if (number.type() != PropertyListType::Integer) return false;
      *value = number.integer();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace keyed_archive
