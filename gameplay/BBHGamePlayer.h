#pragma once
// One player of a game, a child of the game in its entity tree: its number, the part of the
// screen whose touches are its own, its lanes and notes, and the judging of what it does with
// them: touches and shakes offered to the notes that can be hit now, hits, misses and held hold
// notes turned into points, streaks and multipliers, the Havoc mode (a streak of 50 makes it
// available, a shake enters it), the heads-up displays and meters kept current, the theme
// script's player events and the results the end of the game reads.
//
//   making · input · judging (BBHGamePlayer+Judging.cpp) · hit feedback (BBHGamePlayer+Feedback.cpp)
//   · results · what the theme builds · properties

#include <cstdint>

#include "gameplay/BBHAccelerometer.h"
#include "gameplay/BBHTapDelegate.h"
#include "gameplay/BBHTouch.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/CGGeometry.h"
#include "scene/BBHGameEntity.h"
#include "scene/gr_types.h"

class BBHColumn;
class BBHGame;
class BBHGameController;
class BBHTap;

class BBHGamePlayer : public BBHGameEntity, public BBHAccelerometerDelegate, public BBHTapDelegate {
  BOPBOP_CLASS(BBHGamePlayer, BBHGameEntity)

  // A counted miss costs this much.
  static constexpr int32_t kMissPenalty = 30;
  // Entering the Havoc mode makes misses harmless for this long.
  static constexpr double kHavocInvulnerableSeconds = 2.0;
  // The score multiplier of the Havoc mode and of a boss level's streak of 50.
  static constexpr int32_t kHavocMultiplier = 8;
  // The script hears of a new multiplier this long after it changed.
  static constexpr double kMultiplierEventDelay = 0.5;

  // ---- making ----
  // initWithGame: with the game controller; the player hears the shakes of an accelerometer of
  // its own.
  explicit BBHGamePlayer(const id& gameController);
  // A Havoc mode still available when the player goes gives back the faster sampling it held.
  ~BBHGamePlayer() override;

  // ---- input ----
  // The game view routes the touches inside touchRect here; shakes come from the accelerometer.
  virtual void receiveNewTouch(BBHTouch* touch);
  void receiveNewShake(AccelEvent event) override;

  // ---- judging ----
  void tapWasHitWithMargin(BBHTap* tap, float margin) override;
  // Nil for a touch that hit nothing.
  void tapMissed(BBHTap* tap) override;
  void tapWasHeldDeltaTime(BBHTap* tap, double deltaTime) override;
  void enterHavocModeIfAvailable();
  void checkStreak();
  // Tells the script, after the delay, of the multiplier reached.
  void playerReachedScoreMultiplier(const Ref<NSNumber>& multiplier);
  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  // ---- hit feedback ----
  // The splash of a hit in `layer`, coloured by the lane's note; also what a kids-level touch shows.
  void defaultSplashFeedbackForLayerAndColumnAtPositionWithExcellence(BBHGameEntity* layer, BBHColumn* column,
                                                                      vec3_s position, float excellence);

  // ---- results ----
  int32_t score() const noexcept { return score_; }
  // Every change of the score goes through here, so recorders and the challenge meter see each one.
  virtual void setScore(int32_t score);
  int32_t currentStreak() const noexcept { return currentStreak_; }
  void setCurrentStreak(int32_t streak) noexcept { currentStreak_ = streak; }
  // A replayed opponent answers with its recording's results.
  virtual int32_t bestStreak() const { return bestStreak_; }
  int32_t scoreMultiplier() const noexcept { return scoreMultiplier_; }
  void setScoreMultiplier(int32_t multiplier) noexcept { scoreMultiplier_ = multiplier; }
  int32_t totalHit() const noexcept { return totalHit_; }
  // Notes hit ÷ notes given, 0 to 1; 0 for a player without notes.
  virtual float hitPercentage() const;
  // 8 × 150 for every note that became touchable in the player's lanes.
  int32_t maximumPossibleScore() const;
  // Score × 1000 ÷ the maximum, truncated; 0 without a maximum. Bonus notes and holds pass 1000.
  int32_t perfectionRating() const;
  bool invulnerable() const noexcept { return invulnerableTime_ > 0; }
  bool havocAvailable() const noexcept { return havocAvailable_; }
  Ref<BBHColumn> lastColumnHit() const;

  // ---- what the theme builds for the player ----
  const Ref<NSMutableArray>& columns() const noexcept { return columns_; }
  void addColumn(const Ref<BBHGameEntity>& column);
  const Ref<NSMutableArray>& taps() const noexcept { return taps_; }
  // Sorts the notes, latest first, and gives each its lane.
  virtual void setTaps(const Ref<NSMutableArray>& taps);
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

  // ---- properties ----
  int32_t playerNumber() const noexcept { return playerNumber_; }
  // The second player's hit glow sits at the top of the screen.
  void setPlayerNumber(int32_t playerNumber) noexcept;
  CGRect touchRect() const noexcept { return touchRect_; }
  void setTouchRect(CGRect touchRect) noexcept { touchRect_ = touchRect; }
  const Ref<BBHAccelerometer>& accelerometer() const noexcept { return accelerometer_; }
  // The chance that a coming note becomes a bonus note; the game gives it to the trailing player.
  float bonusTapLikelihood() const noexcept { return bonusTapLikelihood_; }
  void setBonusTapLikelihood(float likelihood) noexcept { bonusTapLikelihood_ = likelihood; }

 protected:
  // The running game; nil outside one.
  Ref<BBHGame> game() const;
  // The score alone, without what setScore tells the recorder and the meter.
  void storeScore(int32_t score) noexcept { score_ = score; }

 private:
  BBHGameController* controller() const;
  // The song's selected level; 0, the kids level, also when there is no song.
  int32_t level() const;
  void placeDisplay(Ref<BBHGameEntity>& field, const Ref<BBHGameEntity>& display);
  // Judging's steps.
  void takeMultiplier(int32_t multiplier, const char* bonusShader);
  void makeHavocAvailable();
  void withdrawHavoc();
  void showNumbers();
  void showStreakMetersAfterHit();
  void callScript(const char* function, const Ref<NSArray>& arguments);
  // Hit feedback's steps.
  void showHitFeedback(BBHTap& tap, float margin, float excellence);
  void showThemedHitFeedback(const BBHColumn* column);
  void showDefaultHitFeedback(BBHTap& tap, const BBHColumn* column, float excellence);
  void showHitFlash(BBHTap& tap, const BBHColumn* column);
  void colorPath(const BBHColumn* column, const char* gradeKey);

  int32_t playerNumber_ = 0;
  CGRect touchRect_{};
  Ref<NSMutableArray> columns_ = NSMutableArray::array();
  Ref<NSMutableArray> taps_;
  Ref<BBHGameEntity> scoreDisplay_, streakDisplay_, multiplierDisplay_, liveRankDisplay_;
  Ref<BBHGameEntity> brightStreakMeter_, dimStreakMeter_, challengeMeter_;
  int32_t score_ = 0;
  int32_t scoreMultiplier_ = 1;
  float accumulatedHoldPoints_ = 0;
  int32_t currentStreak_ = 0;
  int32_t bestStreak_ = 0;
  int32_t oldBestStreak_ = 0;
  int32_t totalHit_ = 0;
  double invulnerableTime_ = 0;
  Ref<BBHAccelerometer> accelerometer_;
  bool havocAvailable_ = false;
  float bonusTapLikelihood_ = 0;
  Weak<BBHColumn> lastColumnHit_;
  vec3_s glowPosition_{160, 423, 0};
  vec3_s splashScale_{1, 1, 1};
  bool excellenceAffectsSplashFeedback_ = true;
};
