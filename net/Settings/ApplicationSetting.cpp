/*
 * Asks the application first and falls back to the settings file when the answer is nil or not a
 * string.
 */
#include "net/Settings/ApplicationSetting.h"

#include "net/Settings/KNAppSpecificSettingsController.h"
#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/NSString.h"

Ref<NSString> applicationSettingText(std::string_view operation, std::string_view serviceKey) {
  if (auto answer = castRef<NSString>(KNAppSpecificSettingsController::settingNamed(operation))) return answer;
  return ServiceSettings::stringForKey(serviceKey);
}
