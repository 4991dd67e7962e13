// The player's judging: input (touches, shakes) · the Havoc mode · hits · streaks and
// multipliers · misses · hold notes · the frame · displays and script events.

#include <algorithm>
#include <cmath>
#include <vector>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTap.h"
#include "gameplay/HeadsUpDisplays.h"
#include "gameplay/HitGrade.h"
#include "gameplay/NoteSprites.h"
#include "platform/foundation/NSDelayedPerforming.h"

namespace {

// The streaks at which the multiplier steps up, and the one that makes the Havoc mode available.
constexpr int32_t kDoubleStreak = 20, kTripleStreak = 30, kQuadrupleStreak = 40, kHavocStreak = 50;
// The script hears of this streak.
constexpr int32_t kAnnouncedStreak = 10;
// The Havoc bonus lingers longer than the multiplier bonuses.
constexpr float kHavocBonusFadeOutSpeed = 0.6f;
// A kids-level touch splashes as a perfect hit would.
constexpr float kKidsTouchExcellence = 1.0f;
// Hold notes earn this many points a second, unmultiplied.
constexpr double kHoldPointsPerSecond = 1000.0;

// The notes that can be hit now, as they are before any of them is offered something: a hit
// takes its note off the list.
std::vector<Ref<BBHTap>> touchableTapsOf(const BBHColumn& column) {
  std::vector<Ref<BBHTap>> taps;
  for (const id& object : *column.touchableTaps()) {
    if (auto tap = castRef<BBHTap>(object)) taps.push_back(std::move(tap));
  }
  return taps;
}

std::vector<Ref<BBHColumn>> lanesOf(const NSArray& columns) {
  std::vector<Ref<BBHColumn>> lanes;
  for (const id& object : columns) {
    if (auto column = castRef<BBHColumn>(object)) lanes.push_back(std::move(column));
  }
  return lanes;
}

}  // namespace

// ---- input ----

void BBHGamePlayer::receiveNewTouch(BBHTouch* touch) {
  if (!touch) return;
  const Ref<BBHGamePlayer> self(this);
  if (level() == 0) {
    const Ref<BBHGame> playing = game();
    if (const Ref<BBHGameEntity> layer = playing ? playing->childAtPath("Game/Columns") : nullptr) {
      const vec2_s at = touch->pos();
      defaultSplashFeedbackForLayerAndColumnAtPositionWithExcellence(layer.get(), lastColumnHit().get(),
                                                                     {at.x, at.y, layer->pos().z}, kKidsTouchExcellence);
    }
  }
  NSUInteger unstreamed = 0;
  for (const Ref<BBHColumn>& column : lanesOf(*columns_)) {
    unstreamed += column->taps()->count();
    for (const Ref<BBHTap>& tap : touchableTapsOf(*column)) {
      if (tap->checkForTouch(touch)) return;
    }
  }
  // Once every note is in the scene, stray touches cost nothing.
  if (unstreamed > 0) tapMissed(nullptr);
}

void BBHGamePlayer::receiveNewShake(AccelEvent event) {
  const Ref<BBHGamePlayer> self(this);
  if (havocAvailable_) enterHavocModeIfAvailable();
  for (const Ref<BBHColumn>& column : lanesOf(*columns_)) {
    for (const Ref<BBHTap>& tap : touchableTapsOf(*column)) {
      if (tap->checkForShake(event)) return;
    }
  }
}

// ---- the Havoc mode ----

void BBHGamePlayer::enterHavocModeIfAvailable() {
  if (!havocAvailable_) return;
  scoreMultiplier_ = kHavocMultiplier;
  if (BBHGameController* owner = controller()) owner->enterHavocMode();
  invulnerableTime_ += kHavocInvulnerableSeconds;
  BBHAccelerometer::changeDependenceCount(-1);
  havocAvailable_ = false;
}

void BBHGamePlayer::makeHavocAvailable() {
  if (!havocAvailable_) BBHAccelerometer::changeDependenceCount(+1);
  havocAvailable_ = true;
}

void BBHGamePlayer::withdrawHavoc() {
  if (havocAvailable_) BBHAccelerometer::changeDependenceCount(-1);
  havocAvailable_ = false;
}

// ---- hits ----

void BBHGamePlayer::tapWasHitWithMargin(BBHTap* tap, float margin) {
  if (!tap) return;
  // A script called from here may end the game; the player and the note see the hit through.
  const Ref<BBHGamePlayer> self(this);
  const Ref<BBHTap> note(tap);
  const Ref<BBHColumn> column = tap->parentColumn();
  ++totalHit_;
  lastColumnHit_ = column;
  if (const Ref<BBHGame> playing = game()) playing->playerDidHitTapWithMargin(this, id(tap), margin);
  const float excellence = std::clamp((0.2f - margin) / 0.2f, 0.0f, 1.0f);
  showHitFeedback(*tap, margin, excellence);
  // The multiplier from before this hit's streak check.
  setScore(score_ + pointsOfGrade(hitGradeOfMargin(margin)) * scoreMultiplier_ * tap->bonusMultiplier());
  currentStreak_ += tap->bonusMultiplier();
  bestStreak_ = std::max(bestStreak_, currentStreak_);
  checkStreak();
  if (column) column->setColumnStreak(column->columnStreak() + 1);
  showNumbers();
  showStreakMetersAfterHit();
}

// ---- streaks and multipliers ----

void BBHGamePlayer::checkStreak() {
  const int32_t streak = currentStreak_;
  const int32_t before = scoreMultiplier_;
  // The first rule that matches, against the multiplier from before: one step per hit at most.
  if (streak >= kDoubleStreak && before < 2) {
    takeMultiplier(2, "2x_multiplier");
  } else if (streak >= kTripleStreak && before < 3) {
    takeMultiplier(3, "3x_multiplier");
  } else if (streak >= kQuadrupleStreak && before < 4) {
    takeMultiplier(4, "4x_multiplier");
  } else if (streak >= kHavocStreak && !havocAvailable_ && before < kHavocMultiplier) {
    const Ref<BBHGame> playing = game();
    const Ref<BBHTrack> song = playing ? playing->track() : nullptr;
    if (song && song->isBossTrackForDifficultyLevel(song->selectedDifficultyLevel())) {
      // A boss level has no Havoc mode: the top multiplier comes at once.
      scoreMultiplier_ = kHavocMultiplier;
    } else {
      makeHavocAvailable();
      if (const Ref<BBHGameEntity> bonus = makeBonus(gameController(), namedShader("havoc_available"))) {
        setFadeOutSpeedOfBonus(bonus.get(), kHavocBonusFadeOutSpeed);
        if (playing) playing->addFeedbackEntity(bonus);
      }
    }
  }
  if (scoreMultiplier_ != before) {
    NSDelayedPerforming::performSelectorWithObjectAfterDelay(id(this), Selector("playerReachedScoreMultiplier:"),
                                                             NSNumber::numberWithInt(scoreMultiplier_),
                                                             kMultiplierEventDelay);
  }
  if (streak == kAnnouncedStreak) callScript("playerReachedStreakOf10", NSArray::arrayWithObject(id(this)));
}

void BBHGamePlayer::takeMultiplier(int32_t multiplier, const char* bonusShader) {
  scoreMultiplier_ = multiplier;
  const Ref<BBHGameEntity> bonus = makeBonus(gameController(), namedShader(bonusShader));
  const Ref<BBHGame> playing = game();
  if (bonus && playing) playing->addFeedbackEntity(bonus);
}

void BBHGamePlayer::playerReachedScoreMultiplier(const Ref<NSNumber>& multiplier) {
  callScript("playerReachedScoreMultiplier", NSArray::arrayWithVector({id(this), multiplier}));
}

// ---- misses ----

void BBHGamePlayer::tapMissed(BBHTap* tap) {
  // Nothing is lost on the kids level.
  if (level() == 0) return;
  if (invulnerableTime_ > 0) {
    ++currentStreak_;
    return;
  }
  const Ref<BBHGamePlayer> self(this);
  const Ref<BBHTap> note(tap);
  callScript("playerMissedTap", tap ? NSArray::arrayWithVector({id(this), id(tap), NSNumber::numberWithInt(currentStreak_)})
                                    : NSArray::arrayWithObject(id(this)));
  setScore(score_ - kMissPenalty);
  oldBestStreak_ = bestStreak_;
  if (const Ref<BBHGame> playing = game()) playing->playerDidEndStreak(this, currentStreak_);
  currentStreak_ = 0;
  scoreMultiplier_ = 1;
  showNumbers();
  withdrawHavoc();
  if (brightStreakMeter_ && dimStreakMeter_) {
    setPortionSizeOfMeter(brightStreakMeter_.get(), 0.0f);
    setPortionSizeOfMeter(dimStreakMeter_.get(), 1.0f);
  }
  const Ref<BBHColumn> column = tap ? tap->parentColumn() : nullptr;
  // A stray touch has no lane and colours no path.
  if (column) {
    colorPath(column.get(), "missColor");
    column->setColumnStreak(0);
  }
}

// ---- hold notes ----

void BBHGamePlayer::tapWasHeldDeltaTime(BBHTap*, double deltaTime) {
  accumulatedHoldPoints_ = float(double(accumulatedHoldPoints_) + deltaTime * kHoldPointsPerSecond);
  if (!(accumulatedHoldPoints_ > 1.0f)) return;
  const float whole = std::floor(accumulatedHoldPoints_);
  accumulatedHoldPoints_ -= whole;
  setScore(score_ + static_cast<int32_t>(whole));
  showNumberOnDisplay(scoreDisplay_.get(), score_);
}

// ---- the frame ----

void BBHGamePlayer::updateWithTimeDeltaTime(double time, double deltaTime) {
  BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
  invulnerableTime_ -= deltaTime;
  if (invulnerableTime_ < 0) invulnerableTime_ = 0;
}

// ---- displays and script events ----

void BBHGamePlayer::showNumbers() {
  showNumberOnDisplay(scoreDisplay_.get(), score_);
  showNumberOnDisplay(streakDisplay_.get(), currentStreak_);
  showNumberOnDisplay(multiplierDisplay_.get(), scoreMultiplier_);
}

void BBHGamePlayer::showStreakMetersAfterHit() {
  if (!brightStreakMeter_ || !dimStreakMeter_) return;
  // The bars share one scale: the previous best streak, or the current one once it is longer.
  const int32_t height = std::max(oldBestStreak_ == 0 ? 1 : oldBestStreak_, currentStreak_);
  setPortionSizeOfMeter(brightStreakMeter_.get(), float(currentStreak_) / float(height));
  setPortionSizeOfMeter(dimStreakMeter_.get(), float(oldBestStreak_) / float(height));
}

void BBHGamePlayer::callScript(const char* function, const Ref<NSArray>& arguments) {
  if (const Ref<BBHGame> playing = game()) playing->callFunctionArguments(function, arguments);
}
