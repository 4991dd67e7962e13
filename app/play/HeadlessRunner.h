#pragma once
// A game without a window: surfaceless EGL, the virtual clock (so the virtual audio device), and
// input only from the plan's script. A whole song takes seconds and runs the same way every time.

#include "app/play/PlayDelegate.h"

int runHeadless(PlayPlan plan);
