#include "gameplay/BBHGamePlayer.h"

#include "platform/runtime/ClassBuilder.h"

BBHGamePlayer::BBHGamePlayer(const id& gameController) : BBHGameEntity(gameController) {}

void BBHGamePlayer::setTaps(const Ref<NSMutableArray>& taps) { taps_ = taps; }

BOPBOP_REGISTER(BBHGamePlayer) {
  using P = BBHGamePlayer;
  cls.property<&P::playerNumber, &P::setPlayerNumber>("playerNumber");
  cls.property<&P::taps, &P::setTaps>("taps");
  cls.property<&P::score, &P::setScore>("score");
  cls.property<&P::currentStreak, &P::setCurrentStreak>("currentStreak");
  cls.property<&P::scoreMultiplier, &P::setScoreMultiplier>("scoreMultiplier");
  cls.property<&P::bonusTapLikelihood, &P::setBonusTapLikelihood>("bonusTapLikelihood");
}
