#pragma once
// The system volume panel: "Volume" over the dimmed screen with a gain slider of its own and a
// Done button, shown until Done is pressed or MPVolumeSettingsAlertHide is called. The gain (0 to
// 1) goes to the handler the audio side installs.

#include <functional>

void MPVolumeSettingsAlertShow();
void MPVolumeSettingsAlertHide();
bool MPVolumeSettingsAlertIsVisible();

float MPVolumeSettingsGain();
void MPVolumeSettingsSetGain(float gain);
void MPVolumeSettingsSetGainHandler(std::function<void(float gain)> handler);
