#pragma once
// The system volume panel: shown over everything until the user closes it. Only whether it is
// up is modelled; the drawing layer shows it and calls MPVolumeSettingsAlertHide when it closes.

void MPVolumeSettingsAlertShow();
void MPVolumeSettingsAlertHide();
bool MPVolumeSettingsAlertIsVisible();
