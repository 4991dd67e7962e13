#pragma once
// One log listener for a whole fuzzing run: inputs log freely without writing to standard error
// (which would cost more than the parsing), and its lines are dropped after each input.

#include "platform/foundation/NSLogCapture.h"

inline void dropFuzzLog() {
  static NSLogCapture log;
  log.clear();
}
