#include "gameplay/BBHGamePlayer.h"

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHTapAssignment.h"
#include "platform/runtime/CallSite.h"
#include "platform/runtime/ClassBuilder.h"

BBHGamePlayer::BBHGamePlayer(const id& gameController) : BBHGameEntity(gameController) {}

void BBHGamePlayer::setTaps(const Ref<NSMutableArray>& taps) { taps_ = assignTapsToColumns(*this, taps); }

// Judging is being built on these two.
void BBHGamePlayer::receiveNewTouch(BBHTouch*) {}
void BBHGamePlayer::receiveNewShake(AccelEvent) {}

void BBHGamePlayer::setScore(int32_t score) {
  score_ = score;
  // The meter is built apart from the players and is reached by name.
  static CallSite<void(int32_t, int32_t)> updateScore("updateScore:forPlayer:");
  if (const Ref<BBHGameEntity> meter = challengeMeter_) updateScore(meter.get(), score, playerNumber_);
}

// Judging counts these.
int32_t BBHGamePlayer::bestStreak() const { return 0; }
float BBHGamePlayer::hitPercentage() const { return 0; }

void BBHGamePlayer::addColumn(const Ref<BBHGameEntity>& column) {
  if (column) columns_->addObject(column);
}

Ref<BBHGame> BBHGamePlayer::game() {
  const auto* controller = dynamic_cast<BBHGameController*>(gameController().get());
  return controller ? controller->game() : nullptr;
}

void BBHGamePlayer::placeDisplay(Ref<BBHGameEntity>& field, const Ref<BBHGameEntity>& display) {
  if (field) field->removeFromParent();
  field = display;
  const Ref<BBHGame> theGame = game();
  if (!display || !theGame) return;
  const Ref<BBHGameEntity> score = theGame->childAtPath("Game/Score");
  (score ? score : Ref<BBHGameEntity>(theGame))->addChild(display);
}

BOPBOP_REGISTER(BBHGamePlayer) {
  using P = BBHGamePlayer;
  // Themes that come with downloaded songs set up the players too.
  cls.scriptable();
  cls.property<&P::playerNumber, &P::setPlayerNumber>("playerNumber");
  cls.property<&P::taps, &P::setTaps>("taps");
  cls.property<&P::score, &P::setScore>("score");
  cls.property<&P::currentStreak, &P::setCurrentStreak>("currentStreak");
  cls.property<&P::scoreMultiplier, &P::setScoreMultiplier>("scoreMultiplier");
  cls.property<&P::bonusTapLikelihood, &P::setBonusTapLikelihood>("bonusTapLikelihood");
  cls.property<&P::columns>("columns");
  cls.method<&P::addColumn>("addColumn:");
  cls.property<&P::scoreDisplay, &P::setScoreDisplay>("scoreDisplay");
  cls.property<&P::streakDisplay, &P::setStreakDisplay>("streakDisplay");
  cls.property<&P::multiplierDisplay, &P::setMultiplierDisplay>("multiplierDisplay");
  cls.property<&P::liveRankDisplay, &P::setLiveRankDisplay>("liveRankDisplay");
  cls.property<&P::brightStreakMeter, &P::setBrightStreakMeter>("brightStreakMeter");
  cls.property<&P::dimStreakMeter, &P::setDimStreakMeter>("dimStreakMeter");
  cls.property<&P::challengeMeter, &P::setChallengeMeter>("challengeMeter");
  cls.property<&P::glowPosition>("glowPosition");
  cls.method<&P::setGlowPositionFromArray>("setGlowPositionFromArray:");
  cls.property<&P::splashScale>("splashScale");
  cls.method<&P::setSplashScaleFromArray>("setSplashScaleFromArray:");
  cls.property<&P::excellenceAffectsSplashFeedback, &P::setExcellenceAffectsSplashFeedback>(
      "excellenceAffectsSplashFeedback");
}
