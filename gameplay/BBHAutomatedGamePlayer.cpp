#include "gameplay/BBHAutomatedGamePlayer.h"

#include "platform/runtime/ClassBuilder.h"

void BBHAutomatedGamePlayer::tick(double) {}

BOPBOP_REGISTER(BBHAutomatedGamePlayer) {
  cls.property<&BBHAutomatedGamePlayer::recording>("recording");
  cls.method<&BBHAutomatedGamePlayer::tick>("tick:");
}
