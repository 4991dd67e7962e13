#pragma once
// A text setting of a service connection: the application's answer (KNAppSpecificSettingsController),
// else the service settings' value under `serviceKey`, so tests and bare builds still configure
// their endpoints through the settings file.

#include <string_view>

#include "platform/runtime/NSObject.h"

class NSString;

Ref<NSString> applicationSettingText(std::string_view operation, std::string_view serviceKey);
