#include "platform/ui/MPVolumeSettings.h"

namespace {
bool panelVisible = false;  // main thread only, as every view is
}  // namespace

void MPVolumeSettingsAlertShow() { panelVisible = true; }

void MPVolumeSettingsAlertHide() { panelVisible = false; }

bool MPVolumeSettingsAlertIsVisible() { return panelVisible; }
