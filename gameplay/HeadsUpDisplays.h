#pragma once
// The heads-up entities a theme hands a player (number displays, streak meters, the challenge
// meter), reached by selector: their classes join the game by registering these members, and an
// entity without them, or nil, is left as it is.
//
//   "setNumber:" (int) · "setPortionSize:" (float) · "updateScore:forPlayer:" (int, int)

#include <cstdint>

#include "scene/BBHGameEntity.h"

void showNumberOnDisplay(BBHGameEntity* display, int32_t number);
void setPortionSizeOfMeter(BBHGameEntity* meter, float portion);
void updateScoreForPlayerOnMeter(BBHGameEntity* meter, int32_t score, int32_t playerNumber);
