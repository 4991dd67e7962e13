/*
 * Passes property lists between files and NSPropertyListSerialization; the two typed readers go
 * through propertyListWithContentsOfFile, asking for immutable results and no error.
 */
#include "platform/foundation/PropertyListFile.h"

#include "platform/foundation/FileData.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSPropertyListSerialization.h"

// A list whose top object is of another class fails the cast and gives null, just as an unreadable
// file does, so a caller cannot tell the two apart.
Ref<NSDictionary> PropertyListFile::dictionaryWithContentsOfFile(const std::string& path) {
  return castRef<NSDictionary>(propertyListWithContentsOfFile(path, NSPropertyListImmutable));
}

Ref<NSArray> PropertyListFile::arrayWithContentsOfFile(const std::string& path) {
  return castRef<NSArray>(propertyListWithContentsOfFile(path, NSPropertyListImmutable));
}

id PropertyListFile::propertyListWithContentsOfFile(const std::string& path, NSPropertyListMutabilityOptions mutability,
                                                    Ref<NSError>* error) {
  auto data = FileData::dataWithContentsOfFile(path, error);
  if (!data) return nullptr;
  return NSPropertyListSerialization::propertyListWithDataOptionsFormatError(data, mutability, nullptr, error);
}

bool PropertyListFile::writeToFileAtomically(const id& plist, const std::string& path, bool atomically,
                                             Ref<NSError>* error) {
  // The list is serialized completely before the file is touched, so an object that is not a
  // property list leaves an existing file as it was.
  auto data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(plist, NSPropertyListXMLFormat_v1_0,
                                                                                 0, error);
  return data && FileData::writeDataToFile(data, path, atomically, error);
}
