// The note, in the order of its life:
//   making · judging · update (the frame's steps, travel, tail, held pulses) · drawing · registration

#include "gameplay/BBHTap.h"

#include <algorithm>
#include <cmath>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHTapDelegate.h"
#include "gameplay/NoteSprites.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHRenderer.h"

namespace {

// Where the quad stands until travel() first places it from the lane's curves.
constexpr vec2_s kQuadSize{86, 86};
constexpr vec3_s kQuadPosition{50, 420, 0};
// The quad grows from 80 to 120 points as the note reaches its time.
constexpr float kRestingSize = 80, kGrowth = 40;
// Past its window a missed note flies away from the screen centre at 200 points a second.
constexpr float kScreenCentreX = 160, kScreenCentreY = 240, kFlyAwaySpeed = 200;
// An untouched hold note is missed this long after its hit window closes.
constexpr double kHoldMissGrace = 0.1;
// A note leaves the scene this long after its hit window closes.
constexpr double kRemovalGrace = 0.2;
// A held note pulses a splash once a second while the game runs faster than this.
constexpr float kHeldPulseMinimumFrameRate = 15;
// In seconds, measured with the same counter that spaces the tail particles.
constexpr double kHeldPulseInterval = 1.0;
// Where the shake-hit image rises from.
constexpr float kShakeImageY = 410;

// The shake type that hits each note type: shake 1 → note 1, shake 2 → note 3, shake 3 → note 2.
int32_t noteTypeHitByShake(int32_t shakeType) {
  // An unknown shake gives -1, which is none of the three shake note types.
  switch (shakeType) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    default: return -1;
  }
}

// A missing curve reads as 0, for scale as well as for position.
float curveValue(const Ref<BBHCurveGenerator>& curve, float u) { return curve ? curve->valueAtPosition(u) : 0.0f; }

// The x, y and z curves lie next to each other in the lane's list, and first is the index of the x
// curve.
vec3_s curveVector(const BBHColumn& column, size_t first, float u) {
  const auto& curves = column.curveGenerators();
  return {curveValue(curves[first], u), curveValue(curves[first + 1], u), curveValue(curves[first + 2], u)};
}

// Null when the controller is of another class, so callers check before they use the game.
BBHGame* gameOf(const id& controller) {
  const auto* gameController = dynamic_cast<BBHGameController*>(controller.get());
  return gameController ? gameController->game().get() : nullptr;
}

}  // namespace

// ---- making ----

BBHTap::BBHTap() : mesh_(BBHQuad::quadWithSizePosition(kQuadSize, kQuadPosition)) {}

// ---- judging ----

double BBHTap::badTime() const { return isShakeNote() ? double(0.4f) : double(0.2f); }

// Tries to catch this note with a touch, judged by when the touch began and not by the current
// time. A note at 10.0 s accepts a touch begun at 10.15 s and refuses one begun at 10.25 s. A
// plain note is finished at once and leaves its parent, while a hold note stays and becomes held.
// The delegate hears of the hit last, when the note's own state is already up to date.
bool BBHTap::checkForTouch(BBHTouch* touch) {
  if (!touch || popped_ || touch->isLocked() || isShakeNote() || (type_ == kHold && wasHeld_)) return false;
  const float margin = float(std::fabs(touch->timeStarted() - startTime_));
  // Written as a negated "less than" so that a NaN margin is refused as well.
  if (!(margin < badTime())) return false;
  const Ref<BBHColumn> column = parentColumn();
  if (!column) return false;
  touchPos_ = touch->pos();
  // Against the hit line, not where the quad is drawn now.
  const vec2_s hitLine{column->getEndPosX(), column->getEndPosY()};
  if (!(vec2_quick_dist_squared(touchPos_, hitLine) < touchRadius_ * touchRadius_)) return false;
  // Locked only after time and distance both fit, so a touch that misses this note stays free for
  // another. A locked touch is turned away at the top, so it cannot hit two notes.
  touch->lockToObject(id(this));
  if (type_ == kHold) {
    // held_ ends with the touch, but wasHeld_ stays set. It keeps the note from being caught a
    // second time and from being reported as never touched.
    wasHeld_ = held_ = true;
    didEmitTapHoldFeedback_ = false;
    if (const Ref<BBHShader> active = column->tapHoldActiveShader()) {
      for (const Ref<BBHGameEntity>& child : children()) setShaderOfSprite(child.get(), active);
    }
  } else {
    popped_ = true;
    removeFromParent();
  }
  if (BBHTapDelegate* delegate = tapDelegate()) delegate->tapWasHitWithMargin(this, margin);
  return true;
}

// A shake has no position, so only its type and time count. Unlike a touched note, the hit note
// stays with its parent: popped_ hides it, and the update removes it after its time, which also
// gives back its hold on the accelerometer.
bool BBHTap::checkForShake(AccelEvent event) {
  if (popped_ || noteTypeHitByShake(event.shakeType) != type_) return false;
  const double error = std::fabs(event.timestamp - startTime_);
  if (!(error < badTime())) return false;
  popped_ = true;
  // Twice the error: a shake needs to be within 0.025 s for the best grade.
  if (BBHTapDelegate* delegate = tapDelegate()) delegate->tapWasHitWithMargin(this, float(2.0 * error));
  const id controller = gameController();
  if (auto image = makeNoteSprite(kSpriteClass, controller, namedShader("great_image"), {mesh_->position().x, kShakeImageY, 0})) {
    image->setAlphaVel(-1);
    image->setVel({0, -100, 0});
    image->setAccel({0, 15, 0});
    // The game takes the image, so it can rise and fade without depending on the note. Without a
    // game it is simply dropped.
    if (BBHGame* game = gameOf(controller)) game->addFeedbackEntity(image);
  }
  return true;
}

// Letting go early ends the tail but is no miss: the note remains until its end time and then
// leaves quietly.
void BBHTap::touchEnded(BBHTouch*) {
  held_ = false;
  didEmitTapHoldFeedback_ = false;
  stopEmit_ = true;
  dropNewChildren();
  fadeChildren(-2);
}

// The order is reversed: a later note sorts first. For notes at 3.0 and 5.0 the difference is -2,
// which gives descending and puts 5.0 in front. A null note counts as time 0.
NSComparisonResult BBHTap::compareStartTime(const BBHTap* other) const {
  const float difference = float(startTime_ - (other ? other->startTime_ : 0.0));
  if (difference < 0) return NSOrderedDescending;
  return difference > 0 ? NSOrderedAscending : NSOrderedSame;
}

void BBHTap::removeFromParent() {
  // The flag makes the step run once however often removal is asked for, so each lane entry and
  // accelerometer count is given back exactly once.
  if (touchable_) becomeUntouchable();
  BBHGameEntity::removeFromParent();
}

// touchable_ follows the current state, while everTouchable_ is never cleared and stops the update
// from opening the note again. For a shake note the accelerometer count goes up here and down in
// becomeUntouchable(), so the two must stay paired.
void BBHTap::becomeTouchable() {
  touchable_ = everTouchable_ = true;
  if (const Ref<BBHColumn> column = parentColumn()) column->tapBecameTouchable(this);
  if (isShakeNote()) BBHAccelerometer::changeDependenceCount(+1);
}

void BBHTap::becomeUntouchable() {
  touchable_ = false;
  if (const Ref<BBHColumn> column = parentColumn()) column->tapBecameUntouchable(this);
  if (isShakeNote()) BBHAccelerometer::changeDependenceCount(-1);
}

// ---- update ----

void BBHTap::updateWithTimeDeltaTime(double t, double dt) {
  BBHGameEntity::updateWithTimeDeltaTime(t, dt);
  mostRecentTime_ = t;
  // Reported on each update with that frame's dt, so the delegate learns how long the note was
  // held piece by piece.
  if (type_ == kHold && held_) {
    if (BBHTapDelegate* delegate = tapDelegate()) delegate->tapWasHeldDeltaTime(this, dt);
  }
  if (!mesh_) return;
  // Far from its time the note is hidden and nothing else is done. With a window of 2 s, a note at
  // 10.0 s is skipped until 8.0 s.
  if (t + timeWindow_ < startTime_) {
    setVisible(false);
    return;
  }
  const double bt = badTime();
  // A held note neither grows nor flies away.
  if (!held_) {
    const float d = float(std::fabs(t - startTime_));
    if (d < bt) {
      // Once only: a note hit and removed is still updated once before its lane lets it go.
      if (!everTouchable_) becomeTouchable();
      grow(d, bt);
    } else {
      mesh_->setSize({kRestingSize, kRestingSize});
    }
    const Ref<BBHColumn> column = parentColumn();
    // A note without a lane also flies away; only a lane with noTapFall keeps it in place.
    if (!(column && column->noTapFall()) && t - startTime_ > bt) flyAway(dt);
  }
  // A hold ends exactly with its duration, whereas other notes get their hit window on top. A
  // plain note at 10.0 s with no duration is over at 10.2 s, a hold of 2 s at 12.0 s.
  const double end = startTime_ + duration_ + (type_ == kHold ? 0.0 : bt);
  if (t > end && !popped_ && !missed_) {
    if (touchable_) becomeUntouchable();
    if (type_ == kHold) {
      // A hold that reaches its end is complete, so it is popped and no miss is reported.
      popped_ = true;
      held_ = false;
      didEmitTapHoldFeedback_ = false;
      removeFromParent();
    } else {
      missed_ = true;
      if (BBHTapDelegate* delegate = tapDelegate()) delegate->tapMissed(this);
    }
  }
  // For a hold at 10.0 s that nobody touched, this comes after 10.3 s. missed_ keeps it from being
  // reported again on later frames.
  if (type_ == kHold && !missed_ && !held_ && !wasHeld_ && t > startTime_ + bt + kHoldMissGrace) {
    missed_ = true;
    stopEmit_ = true;
    if (BBHTapDelegate* delegate = tapDelegate()) delegate->tapMissed(this);
    fadeChildren(-3);
  }
  // Measured from the end of the duration, so a plain note at 10.0 s goes after 10.4 s and a shake
  // note, with its wider window, after 10.6 s.
  if (t > startTime_ + duration_ + bt + kRemovalGrace) removeFromParent();
  // Travel starts one hit window later than the check at the top lets the update through, from 8.2
  // s in the example there. Until then, and once popped, the note is kept hidden.
  if (t > startTime_ - timeWindow_ + bt && !popped_) {
    travel(t, dt);
  } else if (!held_) {
    setVisible(false);
    fadeChildren(-2);
  }
}

void BBHTap::grow(float d, double bt) {
  // Largest exactly on time: with a window of 0.2 s, an error of 0.05 s gives p = 0.75 and a size
  // of 110. The clamp keeps the size between 80 and 120.
  const float p = std::clamp(float(1.0 - d / bt), 0.0f, 1.0f);
  const float size = kRestingSize + kGrowth * p;
  mesh_->setSize({size, size});
}

// The angle points from the quad to the screen centre and the step is subtracted, so the note
// moves outwards. From (50, 420) a frame of 1/60 s moves it about 1.7 left and 2.8 down. The
// offset is kept in pos(), which travel() adds to the curve position later in the same update.
void BBHTap::flyAway(double dt) {
  const vec3_s quad = mesh_->position();
  const float angle = std::atan2(kScreenCentreY - quad.y, kScreenCentreX - quad.x);
  const vec3_s at = pos();
  setPos({float(at.x - kFlyAwaySpeed * std::cos(angle) * dt), float(at.y - kFlyAwaySpeed * std::sin(angle) * dt), 0});
}

void BBHTap::travel(double t, double dt) {
  // One counter serves two uses: it spaces the tail particles while the note falls and the
  // splashes while it is held.
  lastTapHoldSpriteEmit_ += dt;
  const Ref<BBHColumn> column = parentColumn();
  if (!column) return;
  if (!held_) {
    // u is 0 when the window opens, 1 at the note's time and above 1 afterwards. With a window of
    // 2 s, a note at 10.0 s has u = 0.5 at 9.0 s.
    const float u = float((t - startTime_ + timeWindow_) / timeWindow_);
    mesh_->setPosition(add_vec3(curveVector(*column, BBHColumn::kPositionX, u), pos()));
    mesh_->setScale(curveVector(*column, BBHColumn::kScaleX, u));
    mesh_->setRot(curveVector(*column, BBHColumn::kRotationX, u));
    // Without an alpha curve the alpha is left alone, where the other curves would read as 0 and
    // make the note invisible.
    if (const Ref<BBHCurveGenerator>& alphaCurve = column->curveGenerators()[BBHColumn::kAlpha]) {
      const float alpha = alphaCurve->valueAtPosition(u);
      mesh_->setAlpha(alpha);
      setAlpha(alpha);
    }
    mesh_->updateMesh();
    setVisible(true);
    // The frequency is used as a number of seconds between particles. It must be above 0, or the
    // emitting loop would subtract nothing and never end.
    if (type_ == kHold && !stopEmit_ && column->tapHoldEmitFrequency() > 0) emitTailParticles(t, *column);
  } else if (type_ == kHold) {
    pulseWhileHeld(*column);
  }
}

// Makes up for long frames by emitting one particle for each full interval that has passed. With
// 0.25 s saved up and an interval of 0.1 s, two are made and 0.05 s is carried over.
void BBHTap::emitTailParticles(double t, const BBHColumn& column) {
  const double f = column.tapHoldEmitFrequency();
  while (lastTapHoldSpriteEmit_ > f) {
    lastTapHoldSpriteEmit_ -= f;
    const Ref<BBHShader> shader = column.tapHoldShader();
    if (!shader) {
      // Without a tail to show, the note is played as a plain one from now on.
      type_ = kPlain;
      return;
    }
    // Each particle is placed where the note was at its own moment, moved on by half an interval.
    // In the example above the two stand for t - 0.1 and t, so the tail stays evenly spaced at any
    // frame rate.
    const float u = float((t - lastTapHoldSpriteEmit_ - startTime_ + timeWindow_ + 0.5 * f) / timeWindow_);
    const Ref<BBHGameEntity> particle =
        makeNoteSprite(kTapAndHoldParticleClass, gameController(), shader, curveVector(column, BBHColumn::kPositionX, u));
    // The interval is already subtracted, so skipping a particle still brings the loop to its end.
    if (!particle) continue;
    particle->setPos(curveVector(column, BBHColumn::kPositionX, u));
    // Living as long as the note lasts, the particles give a longer hold a longer tail. They fade
    // in over half a second.
    particle->setLifetime(float(duration_));
    particle->setAlpha(0);
    particle->setAlphaVel(2);
    setEndOfLifeFadeoutTime(particle.get(), 0.5f);
    particle->setScale(curveVector(column, BBHColumn::kScaleX, u));
    if (column.holdSpritesShouldTakeSizeOfTapSprites()) particle->setSize(mesh_->size());
    commitToSettings(particle.get());
    addChild(particle);
  }
}

void BBHTap::pulseWhileHeld(const BBHColumn& column) {
  didEmitTapHoldFeedback_ = true;
  const id controller = gameController();
  auto* gameController = dynamic_cast<BBHGameController*>(controller.get());
  const float frameRate = gameController ? gameController->currentFrameRate() : 0.0f;
  if (!(frameRate > kHeldPulseMinimumFrameRate && lastTapHoldSpriteEmit_ > kHeldPulseInterval)) return;
  // Set to 0 instead of reduced by the interval, so a long frame gives one splash and not several
  // to catch up.
  lastTapHoldSpriteEmit_ = 0;
  const Ref<BBHGameEntity> splash = makeNoteSprite(kTapAndHoldParticleClass, controller, namedShader("tap_splash"), column.endPos());
  if (!splash) return;
  const BBHGame* game = gameOf(controller);
  if (game && game->useQuasarFeedback()) {
    // This splash gets no lifetime here: its falling alpha makes it vanish in a little under two
    // seconds, while it rises and stretches more in height than in width.
    splash->setColor({255, 220, 220, 255});
    splash->setAlpha(0.3f);
    splash->setAlphaVel(-0.15f);
    splash->setAlphaAccel(-0.01f);
    splash->setScale({0.3f, 0.3f, 1});
    splash->setScaleVelocity({0.8f, 2, 1});
    splash->setAccel({0, -50, 0});
    splash->setVel({0, -30, 0});
  } else {
    // Fades from full to nothing in the one second it lives, about the time until the next pulse.
    splash->setLifetime(1.0f);
    splash->setAlpha(1.0f);
    splash->setAlphaVel(-1);
  }
  commitToSettings(splash.get());
  addChild(splash);
}

// The velocity is alpha per second: -2 clears an opaque child in half a second, -3 in a third.
// Calling it again on each frame only sets the same value.
void BBHTap::fadeChildren(float alphaVelocity) {
  for (const Ref<BBHGameEntity>& child : children()) child->setAlphaVel(alphaVelocity);
}

// ---- drawing ----

void BBHTap::drawWithRenderer(BBHRenderer* renderer) {
  BBHGameEntity::drawWithRenderer(renderer);
  // While held or once popped the note's own quad is not drawn; a hold is then shown by its
  // children through the tail mesh.
  if (renderer && mesh_ && visible() && !popped_ && !held_) renderer->submitMeshShader(mesh_.get(), shader_.get());
}

// The same conditions as for drawing alone, but the quad is added to a shared mesh, so it needs
// the note's offset in the scene.
void BBHTap::appendToMutableMesh(BBHMutableMesh* mesh) {
  if (mesh && mesh_ && visible() && !popped_ && !held_) mesh->addMeshWithOffset(mesh_.get(), offsetInScene());
}

void BBHTap::drawTapAndHoldTailWithRenderer(BBHRenderer* renderer) {
  // Made on first use and then kept; it is emptied on each call, so it holds only the quads of the
  // current children.
  if (!tapAndHoldMesh_) tapAndHoldMesh_ = makeRef<BBHMutableMesh>();
  tapAndHoldMesh_->removeAllMeshes();
  const vec3_s offset = offsetInScene();
  for (const Ref<BBHGameEntity>& child : children()) {
    // Children that have no quad are left out.
    if (const Ref<BBHQuad> quad = quadOfSprite(child.get())) tapAndHoldMesh_->addMeshWithOffset(quad.get(), offset);
  }
  const Ref<BBHColumn> column = parentColumn();
  // One shader covers the whole tail, so it changes over in one go when the note is caught or
  // released.
  const Ref<BBHShader> shader = !column ? nullptr : held_ ? column->tapHoldActiveShader() : column->tapHoldShader();
  if (renderer) renderer->submitMeshShader(tapAndHoldMesh_.get(), shader.get());
}

// Adds up the positions of the note and all its ancestors. Their rotation and scale do not enter
// into it.
vec3_s BBHTap::offsetInScene() const {
  vec3_s offset = pos();
  for (Ref<BBHGameEntity> node = parent(); node; node = node->parent()) offset = add_vec3(offset, node->pos());
  return offset;
}

// ---- properties ----

Ref<BBHColumn> BBHTap::parentColumn() const { return parentColumn_.lock(); }

// Kept as a weak reference, so parentColumn() gives null once the lane is gone, and each user
// checks for that.
void BBHTap::setParentColumn(const Ref<BBHColumn>& column) { parentColumn_ = column; }

BBHTapDelegate* BBHTap::tapDelegate() const {
  // Checked each time: the player may go away before its notes do.
  return dynamic_cast<BBHTapDelegate*>(delegate_.lock().get());
}

// Only 10 and 5 bring a ball of their own; any other multiplier keeps the shader the note already
// has.
void BBHTap::setBonusMultiplier(int32_t multiplier) {
  bonusMultiplier_ = multiplier;
  if (multiplier == 10) shader_ = namedShader("gold_ball");
  if (multiplier == 5) shader_ = namedShader("silver_ball");
}

// Gives -1 when the attribute is absent or is not a number.
int32_t BBHTap::note() const {
  const auto number = castRef<NSNumber>(attributeForKey("note"));
  return number ? number->intValue() : -1;
}

// ---- registration ----

BOPBOP_REGISTER(BBHTap) {
  using T = BBHTap;
  cls.scriptable();
  cls.property<&T::type, &T::setType>("type");
  cls.property<&T::startTime, &T::setStartTime>("startTime");
  cls.property<&T::duration, &T::setDuration>("duration");
  cls.property<&T::timeWindow, &T::setTimeWindow>("timeWindow");
  cls.property<&T::index, &T::setIndex>("index");
  cls.property<&T::touchRadius, &T::setTouchRadius>("touchRadius");
  cls.property<&T::touchPos, &T::setTouchPos>("touchPos");
  cls.property<&T::shader, &T::setShader>("shader");
  cls.property<&T::mesh, &T::setMesh>("mesh");
  // Assign storage fits the weak references behind these two properties: a note does not keep its
  // lane or its delegate alive.
  cls.property<&T::parentColumn, &T::setParentColumn>("parentColumn", {.storage = PropertyStorage::Assign});
  cls.property<&T::delegate, &T::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.property<&T::bonusMultiplier, &T::setBonusMultiplier>("bonusMultiplier");
  // Registered with a getter only, so scripts can read these three values but not set them.
  cls.property<&T::popped>("popped");
  cls.property<&T::badTime>("badTime");
  cls.property<&T::maximumPossibleScore>("maximumPossibleScore");
  cls.method<&T::checkForTouch>("checkForTouch:");
  cls.method<&T::touchEnded>("touchEnded:");
  cls.method<&T::compareStartTime>("compareStartTime:");
  cls.method<&T::appendToMutableMesh>("appendToMutableMesh:");
  cls.method<&T::drawTapAndHoldTailWithRenderer>("drawTapAndHoldTailWithRenderer:");
}
