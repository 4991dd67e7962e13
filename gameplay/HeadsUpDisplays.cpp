/*
 * Each function sends one selector through a static CallSite, set up on the first call and reused
 * afterwards. The CallSite's argument types must agree with those the display classes register.
 */
#include "gameplay/HeadsUpDisplays.h"

#include "platform/runtime/CallSite.h"

void showNumberOnDisplay(BBHGameEntity* display, int32_t number) {
  static CallSite<void(int32_t)> setNumber("setNumber:");
  setNumber(display, number);
}

void setPortionSizeOfMeter(BBHGameEntity* meter, float portion) {
  static CallSite<void(float)> setPortionSize("setPortionSize:");
  setPortionSize(meter, portion);
}

void updateScoreForPlayerOnMeter(BBHGameEntity* meter, int32_t score, int32_t playerNumber) {
  static CallSite<void(int32_t, int32_t)> updateScore("updateScore:forPlayer:");
  updateScore(meter, score, playerNumber);
}
