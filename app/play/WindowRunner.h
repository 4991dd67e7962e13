#pragma once
// A game in an SDL window of `scale` times 320 × 480 on the real clock, with the song on the
// sound card; played with the mouse or a touch screen and the shake keys, or by the plan's script.

#include "app/play/PlayDelegate.h"

int runInWindow(PlayPlan plan, int scale);
