#pragma once
// For tests: writes the service settings file into the application home (a TemporaryHome), so
// endpoints point at a server the test started on 127.0.0.1. Header-only; needs Foundation.

#include <string>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/PropertyListFile.h"

inline bool writeServiceSettingsFile(const Ref<NSDictionary>& settings) {
  return PropertyListFile::writeToFileAtomically(settings, ApplicationHome::homePath() + "/ServiceSettings.plist", true);
}
