#pragma once
// A folder tree carried as one keyed archive: `packageData` is the archive of a dictionary from
// entry name to the file's bytes or a nested BBHPackageFile for a sub-folder. Packing takes
// plain files and folders only (links and other special files are left out); expanding reads the
// archive admitting only the classes a package is made of and writes single-component names only.

#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSData.h"
#include "platform/runtime/NSObject.h"

class BBHPackageFile : public NSObject, public NSCoding {
  BOPBOP_CLASS(BBHPackageFile, NSObject)

  BBHPackageFile() = default;
  explicit BBHPackageFile(Ref<NSData> packageData) : packageData_(std::move(packageData)) {}

  // packageFileWithContentsOfPath: and initWithContentsOfPath:. Nil when the path is no folder.
  static Ref<BBHPackageFile> packageFileWithContentsOfPath(const std::string& path);

  const Ref<NSData>& packageData() const noexcept { return packageData_; }

  // Makes the folder and the tree inside it; does nothing when the folder cannot be made (it
  // exists already, say). Entries that cannot be read or written are left out.
  void expandToPath(const std::string& path) const;

  void encodeWithCoder(NSCoder* coder) const override;
  bool initWithCoder(NSCoder* coder) override;

 private:
  Ref<NSData> packageData_;
};
