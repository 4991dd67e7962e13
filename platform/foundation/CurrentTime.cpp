/*
 * Answers the current time by asking the shared Clock on each call.
 */
#include "platform/foundation/CurrentTime.h"

#include "platform/foundation/Clock.h"

NSTimeInterval currentTimeIntervalSinceReferenceDate() { return Clock::shared()->now(); }
