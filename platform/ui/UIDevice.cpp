/*
 * Answers for the device through one shared object and registers its getters for the runtime. The
 * identifier comes from a file in the application's library directory and is made and stored when
 * that file gives no valid UUID.
 */
#include "platform/ui/UIDevice.h"

#include <unistd.h>

#include <climits>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSUUID.h"
#include "platform/runtime/ClassBuilder.h"

namespace {
constexpr const char* kIdentifierFile = "/deviceIdentifier";
}  // namespace

Ref<UIDevice> UIDevice::currentDevice() {
  static const Ref<UIDevice> device = makeRef<UIDevice>();
  return device;
}

Ref<NSString> UIDevice::uniqueIdentifier() const {
  // Read each time: the home moves between tests.
  const std::string path = ApplicationHome::libraryPath() + kIdentifierFile;
  if (const Ref<NSData> stored = FileData::dataWithContentsOfFile(path)) {
    const std::string text(reinterpret_cast<const char*>(stored->bytes()), stored->length());
    // Stored text is parsed and formatted again, so it comes back in standard form. Text that
    // doesn't parse falls through and is replaced by a new identifier.
    if (const Ref<NSUUID> uuid = NSUUID::UUIDWithUUIDString(text)) return uuid->UUIDString();
  }
  const Ref<NSString> made = NSUUID::UUID()->UUIDString();
  const std::string text = made->UTF8String();
  FileData::writeToFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), path, true);
  return made;
}

Ref<NSString> UIDevice::name() const {
  // The zeroed spare byte ends the name even if gethostname fills the rest.
  char host[HOST_NAME_MAX + 1] = {};
  // A failed call or an empty host name gives the model instead.
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return model();
  return NSString::stringWithUTF8String(host);
}

BOPBOP_REGISTER(UIDevice) {
  cls.classMethod<&UIDevice::currentDevice>("currentDevice");
  cls.property<&UIDevice::uniqueIdentifier>("uniqueIdentifier");
  cls.property<&UIDevice::model>("model");
  cls.property<&UIDevice::localizedModel>("localizedModel");
  cls.property<&UIDevice::systemName>("systemName");
  cls.property<&UIDevice::systemVersion>("systemVersion");
  cls.property<&UIDevice::name>("name");
}
