#pragma once
// Files and folders: existence, folders with their parents, recursive removal, moves (renamed in
// place, copied and removed across file systems), recursive copies, listings and attributes.
// Symbolic links are items of their own: attributes describe the link, removal and copies never
// follow it. Moves and copies refuse to replace an existing item, as the platform's do.

#include <string>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSArray;
class NSData;
class NSDictionary;
class NSError;

// Keys and values of attributesOfItemAtPathError.
extern const char* const NSFileType;                // one of the NSFileType... values
extern const char* const NSFileTypeDirectory;       // "NSFileTypeDirectory"
extern const char* const NSFileTypeRegular;         // "NSFileTypeRegular"
extern const char* const NSFileTypeSymbolicLink;    // "NSFileTypeSymbolicLink"
extern const char* const NSFileTypeUnknown;         // "NSFileTypeUnknown"
extern const char* const NSFileSize;                // unsigned long long
extern const char* const NSFileModificationDate;    // NSDate
extern const char* const NSFilePosixPermissions;    // unsigned integer

class NSFileManager : public NSObject {
  BOPBOP_CLASS(NSFileManager, NSObject)

  // The shared manager; it keeps no state, so it is never reset.
  static Ref<NSFileManager> defaultManager();

  // Follow symbolic links, as the platform's do: a dangling link does not exist.
  bool fileExistsAtPath(const std::string& path) const;
  bool fileExistsAtPathIsDirectory(const std::string& path, bool* isDirectory) const;

  // With `intermediate`, missing parents are made and an existing folder is success.
  bool createDirectoryAtPathWithIntermediateDirectoriesAttributesError(const std::string& path, bool intermediate,
                                                                       const Ref<NSDictionary>& attributes,
                                                                       Ref<NSError>* error = nullptr) const;
  bool createFileAtPathContentsAttributes(const std::string& path, const Ref<NSData>& contents,
                                          const Ref<NSDictionary>& attributes) const;
  bool removeItemAtPathError(const std::string& path, Ref<NSError>* error = nullptr) const;
  bool moveItemAtPathToPathError(const std::string& source, const std::string& destination,
                                 Ref<NSError>* error = nullptr) const;
  bool copyItemAtPathToPathError(const std::string& source, const std::string& destination,
                                 Ref<NSError>* error = nullptr) const;
  // The names inside the folder, sorted; nil with the error when it cannot be read.
  Ref<NSArray> contentsOfDirectoryAtPathError(const std::string& path, Ref<NSError>* error = nullptr) const;
  Ref<NSDictionary> attributesOfItemAtPathError(const std::string& path, Ref<NSError>* error = nullptr) const;
};
