#pragma once
// One player of a game, a child of the game in its entity tree: its number, the part of the
// screen whose touches are its own, the notes it plays, and the score, streak, multiplier and
// bonus-note likelihood the game reads and sets between frames, and what the theme script hands
// it through the game: its lanes, displays and meters, the glow and splash of its hits. Judging
// and scoring are the player's own and build on these.

#include <cstdint>

#include "gameplay/BBHAccelerometer.h"
#include "gameplay/BBHTouch.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/graphics/CGGeometry.h"
#include "scene/BBHGameEntity.h"
#include "scene/gr_types.h"

class BBHGame;

class BBHGamePlayer : public BBHGameEntity, public BBHAccelerometerDelegate {
  BOPBOP_CLASS(BBHGamePlayer, BBHGameEntity)

  // initWithGame: with the game controller.
  explicit BBHGamePlayer(const id& gameController);

  int32_t playerNumber() const noexcept { return playerNumber_; }
  void setPlayerNumber(int32_t playerNumber) noexcept { playerNumber_ = playerNumber; }
  CGRect touchRect() const noexcept { return touchRect_; }
  void setTouchRect(CGRect touchRect) noexcept { touchRect_ = touchRect; }
  const Ref<NSMutableArray>& taps() const noexcept { return taps_; }
  virtual void setTaps(const Ref<NSMutableArray>& taps);
  // The game view routes the touches inside touchRect here; shakes come from the accelerometer.
  virtual void receiveNewTouch(BBHTouch* touch);
  void receiveNewShake(AccelEvent event) override;

  int32_t score() const noexcept { return score_; }
  // Every change of the score goes through here, so recorders and meters see each one.
  virtual void setScore(int32_t score);
  int32_t currentStreak() const noexcept { return currentStreak_; }
  void setCurrentStreak(int32_t streak) noexcept { currentStreak_ = streak; }
  int32_t scoreMultiplier() const noexcept { return scoreMultiplier_; }
  void setScoreMultiplier(int32_t multiplier) noexcept { scoreMultiplier_ = multiplier; }
  // The chance that a coming note becomes a bonus note; the game gives it to the trailing player.
  float bonusTapLikelihood() const noexcept { return bonusTapLikelihood_; }
  void setBonusTapLikelihood(float likelihood) noexcept { bonusTapLikelihood_ = likelihood; }
  // Results; a replayed opponent answers with its recording's.
  virtual int32_t bestStreak() const;
  virtual float hitPercentage() const;

  // ---- what the theme builds for the player ----
  const Ref<NSMutableArray>& columns() const noexcept { return columns_; }
  void addColumn(const Ref<BBHGameEntity>& column);
  // Each display replaces the previous one in the tree, under "Game/Score" or else the game.
  const Ref<BBHGameEntity>& scoreDisplay() const noexcept { return scoreDisplay_; }
  void setScoreDisplay(const Ref<BBHGameEntity>& display) { placeDisplay(scoreDisplay_, display); }
  const Ref<BBHGameEntity>& streakDisplay() const noexcept { return streakDisplay_; }
  void setStreakDisplay(const Ref<BBHGameEntity>& display) { placeDisplay(streakDisplay_, display); }
  const Ref<BBHGameEntity>& multiplierDisplay() const noexcept { return multiplierDisplay_; }
  void setMultiplierDisplay(const Ref<BBHGameEntity>& display) { placeDisplay(multiplierDisplay_, display); }
  const Ref<BBHGameEntity>& liveRankDisplay() const noexcept { return liveRankDisplay_; }
  void setLiveRankDisplay(const Ref<BBHGameEntity>& display) { placeDisplay(liveRankDisplay_, display); }
  // Meters are only kept; whoever made them places them.
  const Ref<BBHGameEntity>& brightStreakMeter() const noexcept { return brightStreakMeter_; }
  void setBrightStreakMeter(const Ref<BBHGameEntity>& meter) { brightStreakMeter_ = meter; }
  const Ref<BBHGameEntity>& dimStreakMeter() const noexcept { return dimStreakMeter_; }
  void setDimStreakMeter(const Ref<BBHGameEntity>& meter) { dimStreakMeter_ = meter; }
  const Ref<BBHGameEntity>& challengeMeter() const noexcept { return challengeMeter_; }
  void setChallengeMeter(const Ref<BBHGameEntity>& meter) { challengeMeter_ = meter; }
  vec3_s glowPosition() const noexcept { return glowPosition_; }
  void setGlowPositionFromArray(const id& position) { glowPosition_ = vec3_from_array(position); }
  vec3_s splashScale() const noexcept { return splashScale_; }
  void setSplashScaleFromArray(const id& scale) { splashScale_ = vec3_from_array(scale); }
  bool excellenceAffectsSplashFeedback() const noexcept { return excellenceAffectsSplashFeedback_; }
  void setExcellenceAffectsSplashFeedback(bool affects) noexcept { excellenceAffectsSplashFeedback_ = affects; }

 protected:
  // The running game; nil outside one.
  Ref<BBHGame> game();
  // The score alone, without what setScore tells the recorder and the meter.
  void storeScore(int32_t score) noexcept { score_ = score; }

 private:
  void placeDisplay(Ref<BBHGameEntity>& field, const Ref<BBHGameEntity>& display);

  int32_t playerNumber_ = 0;
  CGRect touchRect_{};
  Ref<NSMutableArray> taps_;
  int32_t score_ = 0;
  int32_t currentStreak_ = 0;
  int32_t scoreMultiplier_ = 1;
  float bonusTapLikelihood_ = 0;
  Ref<NSMutableArray> columns_ = NSMutableArray::array();
  Ref<BBHGameEntity> scoreDisplay_, streakDisplay_, multiplierDisplay_, liveRankDisplay_;
  Ref<BBHGameEntity> brightStreakMeter_, dimStreakMeter_, challengeMeter_;
  vec3_s glowPosition_{160, 423, 0};
  vec3_s splashScale_{1, 1, 1};
  bool excellenceAffectsSplashFeedback_ = true;
};
