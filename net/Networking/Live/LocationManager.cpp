/*
 * Hands out managers from one process-wide replaceable maker, or a plain one when none is set or
 * it returns null.
 */
#include "net/Networking/Live/LocationManager.h"

namespace {

LocationManager::Maker& maker() {
  static LocationManager::Maker installed;
  return installed;
}

}  // namespace

Ref<LocationManager> LocationManager::create() {
  if (maker()) {
    if (Ref<LocationManager> made = maker()()) return made;
  }
  return makeRef<LocationManager>();
}

void LocationManager::setMaker(Maker newMaker) { maker() = std::move(newMaker); }
