/*
 * Returns the UUID kept in the home's Library or, when the file holds none, makes one and stores
 * it.
 */
#include "platform/net/DeviceIdentifier.h"

#include <fstream>
#include <cstdio>
#include <mutex>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"

Ref<NSString> DeviceIdentifier::uniqueIdentifier() {
  static std::mutex mutex;  // live-play calls ask from their own threads
  std::lock_guard<std::mutex> guard(mutex);
  std::string path = ApplicationHome::libraryPath() + "/DeviceIdentifier";
  std::ifstream in(path);
  std::string stored;
  std::getline(in, stored);
  if (Ref<NSUUID> kept = NSUUID::UUIDWithUUIDString(stored)) return kept->UUIDString();
  Ref<NSString> fresh = NSUUID::UUID()->UUIDString();
  // The inner scope closes the new file before the rename puts it in place, so a reader does not
  // meet a half-written identifier.
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << textOf(fresh) << "\n";
  }
  std::rename(temporary.c_str(), path.c_str());
  return fresh;
}
