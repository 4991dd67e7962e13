#include "gameplay/BBHLivePlayMonitor.h"

#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(BBHLivePlayMonitor) {}
