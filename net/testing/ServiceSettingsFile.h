#pragma once
// For net tests: writes the service settings file into the application home (a TemporaryHome),
// so endpoints and limits are the test's own, with servers on 127.0.0.1.

#include <string>

#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/PropertyListFile.h"

inline bool writeServiceSettingsFile(const Ref<NSDictionary>& settings) {
  return PropertyListFile::writeToFileAtomically(
      settings, ApplicationHome::homePath() + "/" + ServiceSettings::kFileName, true);
}
