// The player: making · the game it plays · results · what the theme builds · registration.
// Judging and hit feedback have files of their own.

#include "gameplay/BBHGamePlayer.h"

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHTap.h"
#include "gameplay/BBHTapAssignment.h"
#include "gameplay/HeadsUpDisplays.h"
#include "platform/runtime/ClassBuilder.h"

namespace {
// Replaces the usual glow position once the player's number is set to 1.
constexpr vec3_s kSecondPlayerGlowPosition{160, 55, 0};
}  // namespace

// ---- making ----

BBHGamePlayer::BBHGamePlayer(const id& gameController)
    : BBHGameEntity(gameController), accelerometer_(makeRef<BBHAccelerometer>(gameController)) {
  // The player owns its accelerometer and is also its delegate.
  accelerometer_->setDelegate(this);
}

// Gives back the accelerometer count that makeHavocAvailable took if the mode was still on offer.
// Without this the shared count would stay one too high after the player is gone.
BBHGamePlayer::~BBHGamePlayer() { withdrawHavoc(); }

// ---- the game it plays ----

BBHGameController* BBHGamePlayer::controller() const {
  // Gives null when there is no controller or it is of another class, so callers test the result.
  // The const_cast is there only because the inherited getter is not const.
  return dynamic_cast<BBHGameController*>(const_cast<BBHGamePlayer*>(this)->gameController().get());
}

Ref<BBHGame> BBHGamePlayer::game() const {
  BBHGameController* owner = controller();
  // Looked up through the controller on each call and not kept, so the player follows whichever
  // game the controller holds now.
  return owner ? owner->game() : nullptr;
}

int32_t BBHGamePlayer::level() const {
  const Ref<BBHGame> playing = game();
  const Ref<BBHTrack> song = playing ? playing->track() : nullptr;
  const Ref<NSNumber> selected = song ? song->selectedDifficultyLevel() : nullptr;
  // A missing game, song or selection also gives 0, the kids level, on which misses cost nothing.
  return selected ? selected->intValue() : 0;
}

// ---- results ----

void BBHGamePlayer::setScore(int32_t score) {
  // Score changes go through here so that the challenge meter keeps step. The number on the score
  // display is not touched; the judging code refreshes that itself.
  score_ = score;
  updateScoreForPlayerOnMeter(challengeMeter_.get(), score_, playerNumber_);
}

float BBHGamePlayer::hitPercentage() const {
  // Despite the name the result is a fraction: 40 hits of 50 notes give 0.8.
  const NSUInteger notes = taps_ ? taps_->count() : 0;
  // Without notes there is nothing to have hit.
  return notes == 0 ? 0.0f : float(totalHit_) / float(notes);
}

int32_t BBHGamePlayer::maximumPossibleScore() const {
  int32_t maximum = 0;
  for (const id& object : *columns_) {
    const auto* column = dynamic_cast<const BBHColumn*>(object.get());
    // Every note that became touchable at its best points and the best multiplier.
    if (column) maximum = static_cast<int32_t>(float(maximum) + float(kHavocMultiplier) * float(column->maximumPossibleScore()));
  }
  return maximum;
}

int32_t BBHGamePlayer::perfectionRating() const {
  const int32_t maximum = maximumPossibleScore();
  // Before any note has become touchable the maximum is 0, and dividing by it must be avoided.
  // Otherwise the rating is in thousandths: 45000 of a possible 60000 gives 750.
  if (maximum == 0) return 0;
  // In 64 bits: a bonus-heavy score passes 2^31 / 1000.
  return static_cast<int32_t>(int64_t(score_) * 1000 / maximum);
}

// The lane is held weakly, so this is null before the first hit and again once the lane is gone.
Ref<BBHColumn> BBHGamePlayer::lastColumnHit() const { return lastColumnHit_.lock(); }

// ---- what the theme builds ----

void BBHGamePlayer::setTaps(const Ref<NSMutableArray>& taps) { taps_ = assignTapsToColumns(*this, taps); }

void BBHGamePlayer::addColumn(const Ref<BBHGameEntity>& column) {
  // The order of adding matters: a touch is offered to the lanes in this order, and the first note
  // to accept it ends the search.
  if (column) columns_->addObject(column);
}

void BBHGamePlayer::placeDisplay(Ref<BBHGameEntity>& field, const Ref<BBHGameEntity>& display) {
  // The old display leaves the scene first, so two never show at once. Passing null therefore just
  // clears the field.
  if (field) field->removeFromParent();
  field = display;
  const Ref<BBHGame> playing = game();
  // Without a game the field still keeps the display, but it is not in any scene.
  if (!display || !playing) return;
  // Themes without a score node get the display directly under the game.
  const Ref<BBHGameEntity> score = playing->childAtPath("Game/Score");
  (score ? score : Ref<BBHGameEntity>(playing))->addChild(display);
}

// ---- properties ----

void BBHGamePlayer::setPlayerNumber(int32_t playerNumber) noexcept {
  playerNumber_ = playerNumber;
  // Overwrites a glow position set earlier, so a custom one has to come after the number. Changing
  // the number back does not restore the former position.
  if (playerNumber == 1) glowPosition_ = kSecondPlayerGlowPosition;
}

// ---- registration ----

BOPBOP_REGISTER(BBHGamePlayer) {
  using P = BBHGamePlayer;
  // Themes that come with downloaded songs set up the players too.
  cls.scriptable();
  // These strings are the names scripts use, so renaming one breaks the themes that mention it.
  // Properties with a getter alone can be read but not set by this route.
  cls.property<&P::playerNumber, &P::setPlayerNumber>("playerNumber");
  // Assigning the notes also deals them out to the lanes, so the columns should be added before
  // this is set.
  cls.property<&P::taps, &P::setTaps>("taps");
  cls.property<&P::score, &P::setScore>("score");
  cls.property<&P::currentStreak, &P::setCurrentStreak>("currentStreak");
  cls.property<&P::bestStreak>("bestStreak");
  cls.property<&P::scoreMultiplier, &P::setScoreMultiplier>("scoreMultiplier");
  cls.property<&P::totalHit>("totalHit");
  cls.property<&P::hitPercentage>("hitPercentage");
  cls.property<&P::maximumPossibleScore>("maximumPossibleScore");
  cls.property<&P::perfectionRating>("perfectionRating");
  cls.property<&P::invulnerable>("invulnerable");
  cls.property<&P::havocAvailable>("havocAvailable");
  // Registered as not owning its value, in line with the weak reference behind it.
  cls.property<&P::lastColumnHit>("lastColumnHit", {.storage = PropertyStorage::Assign});
  cls.property<&P::accelerometer>("accelerometer");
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
  cls.method<&P::receiveNewTouch>("receiveNewTouch:");
  cls.method<&P::tapWasHitWithMargin>("tapWasHit:withMargin:");
  cls.method<&P::tapMissed>("tapMissed:");
  cls.method<&P::tapWasHeldDeltaTime>("tapWasHeld:deltaTime:");
  cls.method<&P::enterHavocModeIfAvailable>("enterHavocModeIfAvailable");
  cls.method<&P::checkStreak>("checkStreak");
  // Has to match the selector that checkStreak schedules by name, or the delayed call would not
  // find its method.
  cls.method<&P::playerReachedScoreMultiplier>("playerReachedScoreMultiplier:");
  cls.method<&P::defaultSplashFeedbackForLayerAndColumnAtPositionWithExcellence>(
      "defaultSplashFeedbackForLayer:andColumn:atPosition:withExcellence:");
}
