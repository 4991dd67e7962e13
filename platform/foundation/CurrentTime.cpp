#include "platform/foundation/CurrentTime.h"

#include <chrono>

NSTimeInterval currentTimeIntervalSinceReferenceDate() {
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(sinceEpoch).count() - NSTimeIntervalSince1970;
}
