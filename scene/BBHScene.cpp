/*
 * Registers BBHScene with the runtime, adding no methods of its own.
 */
#include "scene/BBHScene.h"

#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(BBHScene) {}
