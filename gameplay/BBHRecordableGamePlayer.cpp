#include "gameplay/BBHRecordableGamePlayer.h"

#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(BBHRecordableGamePlayer) {}
