#pragma once
// One note of the chart: a plain note to touch, a shake note (types 1 to 3) to answer with a
// shake, or a hold note (type 4) to touch and keep touching. Streamed into the scene by its lane,
// it travels along the lane's curves, grows while it can be hit, takes the touches and shakes
// offered to it, tells its player of hits, holds and misses, flies off when it passes unhit and
// lays particles along a hold note's length.
//
//   making · judging · update · drawing · properties

#include <cstdint>

#include "gameplay/BBHAccelerometer.h"
#include "gameplay/BBHTouch.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHGameEntity.h"
#include "scene/BBHMutableMesh.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"

class BBHColumn;
class BBHTapDelegate;

class BBHTap : public BBHGameEntity, public BBHTouchOwner {
  BOPBOP_CLASS(BBHTap, BBHGameEntity)

  static constexpr int32_t kPlain = 0, kHold = 4;
  static constexpr int32_t kMaximumPossibleScore = 150;

  // ---- making ----
  // init: the 86 × 86 quad at (50, 420, 0), a 2.4 s window, a touch radius of 86.
  BBHTap();

  // ---- judging ----
  // Half the hit window: 0.4 s for shake notes, 0.2 s otherwise (single-precision values).
  double badTime() const;
  bool isShakeNote() const noexcept { return type_ >= 1 && type_ <= 3; }
  bool checkForTouch(BBHTouch* touch);
  bool checkForShake(AccelEvent event);
  // The finger left a hold note.
  void touchEnded(BBHTouch* touch) override;
  int32_t maximumPossibleScore() const noexcept { return kMaximumPossibleScore; }
  // Later notes first: the other note's start minus this one's, in single precision.
  NSComparisonResult compareStartTime(const BBHTap* other) const;
  // A touchable note leaves its lane's touchable list first.
  void removeFromParent() override;

  // ---- update ----
  void updateWithTimeDeltaTime(double time, double deltaTime) override;

  // ---- drawing ----
  void drawWithRenderer(BBHRenderer* renderer) override;
  void appendToMutableMesh(BBHMutableMesh* mesh);
  void drawTapAndHoldTailWithRenderer(BBHRenderer* renderer);

  // ---- properties ----
  int32_t type() const noexcept { return type_; }
  void setType(int32_t type) noexcept { type_ = type; }
  double startTime() const noexcept { return startTime_; }
  void setStartTime(double time) noexcept { startTime_ = time; }
  double duration() const noexcept { return duration_; }
  void setDuration(double duration) noexcept { duration_ = duration; }
  double timeWindow() const noexcept { return timeWindow_; }
  void setTimeWindow(double window) noexcept { timeWindow_ = window; }
  int32_t index() const noexcept { return index_; }
  void setIndex(int32_t index) noexcept { index_ = index; }
  float touchRadius() const noexcept { return touchRadius_; }
  void setTouchRadius(float radius) noexcept { touchRadius_ = radius; }
  vec2_s touchPos() const noexcept { return touchPos_; }
  void setTouchPos(vec2_s pos) noexcept { touchPos_ = pos; }
  const Ref<BBHShader>& shader() const noexcept { return shader_; }
  void setShader(const Ref<BBHShader>& shader) { shader_ = shader; }
  const Ref<BBHQuad>& mesh() const noexcept { return mesh_; }
  void setMesh(const Ref<BBHQuad>& mesh) { mesh_ = mesh; }
  Ref<BBHColumn> parentColumn() const;
  void setParentColumn(const Ref<BBHColumn>& column);
  // The player, answering BBHTapDelegate.
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  int32_t bonusMultiplier() const noexcept { return bonusMultiplier_; }
  // 10 also takes the shader "gold_ball", 5 the shader "silver_ball".
  void setBonusMultiplier(int32_t multiplier);
  // The chart's MIDI note number ("note"); −1 without one.
  int32_t note() const;
  bool popped() const noexcept { return popped_; }
  bool missed() const noexcept { return missed_; }
  bool touchable() const noexcept { return touchable_; }
  bool held() const noexcept { return held_; }
  bool wasHeld() const noexcept { return wasHeld_; }
  double mostRecentTime() const noexcept { return mostRecentTime_; }

 private:
  BBHTapDelegate* tapDelegate() const;
  void becomeTouchable();
  void becomeUntouchable();
  void grow(float distance, double badTime);
  void flyAway(double deltaTime);
  void travel(double time, double deltaTime);
  void emitTailParticles(double time, const BBHColumn& column);
  void pulseWhileHeld(const BBHColumn& column);
  void fadeChildren(float alphaVelocity);
  // The note's position plus its ancestors'.
  vec3_s offsetInScene() const;

  int32_t type_ = kPlain;
  double startTime_ = 0;
  double duration_ = 0;
  double timeWindow_ = double(2.4f);
  int32_t index_ = 0;
  float touchRadius_ = 86;
  vec2_s touchPos_{};
  double lastTapHoldSpriteEmit_ = 0;
  double mostRecentTime_ = 0;
  bool touchable_ = false;
  bool everTouchable_ = false;
  bool popped_ = false;
  bool missed_ = false;
  bool wasHeld_ = false;
  bool didEmitTapHoldFeedback_ = false;
  bool stopEmit_ = false;
  bool held_ = false;
  int32_t bonusMultiplier_ = 1;
  Ref<BBHShader> shader_;
  Ref<BBHQuad> mesh_;
  Ref<BBHMutableMesh> tapAndHoldMesh_;
  Weak<BBHColumn> parentColumn_;
  Weak<NSObject> delegate_;
};
