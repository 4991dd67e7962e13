#pragma once
// Property lists in files: the dictionaryWithContentsOfFile:, arrayWithContentsOfFile: and
// writeToFile:atomically: of dictionaries and arrays. Reading takes XML or binary; writing
// makes XML, as the platform's collections do.

#include <string>

#include "platform/foundation/PropertyListConversion.h"
#include "platform/runtime/NSObject.h"

class NSArray;
class NSDictionary;
class NSError;

class PropertyListFile {
 public:
  // Nil when the file is missing, unreadable, not a property list or not of that top type.
  static Ref<NSDictionary> dictionaryWithContentsOfFile(const std::string& path);
  static Ref<NSArray> arrayWithContentsOfFile(const std::string& path);
  static id propertyListWithContentsOfFile(const std::string& path, NSPropertyListMutabilityOptions mutability,
                                           Ref<NSError>* error = nullptr);

  // False when the object is not a property list or the file cannot be written.
  static bool writeToFileAtomically(const id& plist, const std::string& path, bool atomically,
                                    Ref<NSError>* error = nullptr);
};
