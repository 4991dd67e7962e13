#pragma once
// A node of the game's entity tree: a transform with per-second rates, an alpha with its own
// rates, a window of song time in which it lives, a one-shot fire time and an ordered list of
// owned children. Additions and removals wait in two pending sets until the node's next update,
// so a list being walked never changes under the walker: a walk holds the node and each child it
// visits, and attaching or culling asked for while the node walks its children waits until that
// walk ends.
//
//   making · tree · lookups · animators · update · drawing · properties

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSCountedSet.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHAttributedObject.h"
#include "scene/gr_types.h"

class BBHRenderer;

class BBHGameEntity : public BBHAttributedObject {
  BOPBOP_CLASS(BBHGameEntity, BBHAttributedObject)

  // The time of "never".
  static constexpr double kNever = 4294967295.0;

  // ---- making ----
  // init: visible, no window limits, everything else zero (alpha 0, scale 0).
  BBHGameEntity();
  // initWithGame: the controller link, size (1, 1) and scale (1, 1, 1).
  explicit BBHGameEntity(const id& gameController);
  // initWithGame:settings: the entity keys of a settings dictionary on top of initWithGame:.
  BBHGameEntity(const id& gameController, const Ref<NSDictionary>& settings);
  ~BBHGameEntity() override;

  // The classes of all live entities, each counted once per instance.
  static Ref<NSCountedSet> entityInstanceCounts();

  // ---- tree ----
  // Pending until the next update; nil is ignored. Adding a child again, here or elsewhere,
  // moves it to the end of the list it joins; a child waits at one parent at a time, the latest.
  void addChild(const Ref<BBHGameEntity>& child);
  void addChildren(const Ref<NSArray>& children);
  // Leaves the parent's list at the parent's next cull.
  virtual void removeFromParent();
  void removeAllChildren();
  // Children added since the last update never join.
  void dropNewChildren();
  // Both wait until the end of the walk when the node is walking its children.
  void attachNewChildren();
  void cullDeadChildren();

  // ---- lookups ----
  // Attached children only.
  Ref<BBHGameEntity> childNamed(std::string_view name) const;
  Ref<BBHGameEntity> childNamed(const Ref<NSString>& name) const;
  // "/"-separated names from the receiver; nil as soon as a step finds nothing.
  Ref<BBHGameEntity> childAtPath(std::string_view path) const;
  Ref<BBHGameEntity> childAtPath(const Ref<NSString>& path) const;
  // The receiver or its nearest ancestor that is a layer or a scene.
  Ref<BBHGameEntity> currentLayer();
  Ref<BBHGameEntity> currentScene();

  // ---- animators ----
  void addAnimator(const Ref<NSDictionary>& settings);
  void addVec3Animator(const Ref<NSDictionary>& settings);
  void addFloatAnimator(const Ref<NSDictionary>& settings);
  void removeAllAnimators();

  // ---- update ----
  virtual void updateWithTimeDeltaTime(double time, double deltaTime);
  virtual void updateTransformsWithDeltaTime(double deltaTime);
  // Runs once, at the first update at or after fireTime.
  virtual void trigger() {}

  // ---- drawing ----
  virtual void drawWithRenderer(BBHRenderer* renderer);
  virtual void applyTransform();
  void unapplyTransform();

  // ---- properties ----
  const Ref<NSString>& name() const noexcept { return name_; }
  void setName(const Ref<NSString>& name);
  vec3_s pos() const noexcept { return pos_; }
  void setPos(vec3_s pos) noexcept { pos_ = pos; }
  vec2_s size() const noexcept { return size_; }
  void setSize(vec2_s size) noexcept { size_ = size; }
  vec3_s vel() const noexcept { return vel_; }
  void setVel(vec3_s vel) noexcept { vel_ = vel; }
  vec3_s accel() const noexcept { return accel_; }
  void setAccel(vec3_s accel) noexcept { accel_ = accel; }
  vec3_s rotation() const noexcept { return rot_; }
  void setRotation(vec3_s rotation) noexcept { rot_ = rotation; }
  vec3_s rotationVelocity() const noexcept { return rotVel_; }
  void setRotationVelocity(vec3_s velocity) noexcept { rotVel_ = velocity; }
  vec3_s rotationAccel() const noexcept { return rotAccel_; }
  void setRotationAccel(vec3_s acceleration) noexcept { rotAccel_ = acceleration; }
  vec3_s scale() const noexcept { return scale_; }
  void setScale(vec3_s scale) noexcept { scale_ = scale; }
  vec3_s scaleVelocity() const noexcept { return scaleVel_; }
  void setScaleVelocity(vec3_s velocity) noexcept { scaleVel_ = velocity; }
  vec3_s scaleAcceleration() const noexcept { return scaleAccel_; }
  void setScaleAcceleration(vec3_s acceleration) noexcept { scaleAccel_ = acceleration; }
  rgba_s color() const noexcept { return color_; }
  // Sprites pass the colour on to their quad.
  virtual void setColor(rgba_s color) { color_ = color; }
  float alpha() const noexcept { return alpha_; }
  void setAlpha(float alpha) noexcept { alpha_ = alpha; }
  float alphaVel() const noexcept { return alphaVel_; }
  void setAlphaVel(float velocity) noexcept { alphaVel_ = velocity; }
  float alphaAccel() const noexcept { return alphaAccel_; }
  void setAlphaAccel(float acceleration) noexcept { alphaAccel_ = acceleration; }
  float lifetime() const noexcept { return lifetime_; }
  void setLifetime(float lifetime) noexcept { lifetime_ = lifetime; }
  float minimumFrameRate() const noexcept { return minimumFrameRate_; }
  void setMinimumFrameRate(float rate) noexcept { minimumFrameRate_ = rate; }
  double spawnTime() const noexcept { return spawnTime_; }
  double removalTime() const noexcept { return removalTime_; }
  void setRemovalTime(double time) noexcept { removalTime_ = time; }
  double fireTime() const noexcept { return fireTime_; }
  void setFireTime(double time) noexcept { fireTime_ = time; }
  bool visible() const noexcept { return visible_; }
  void setVisible(bool visible) noexcept { visible_ = visible; }
  // The stored link, else the first one up the parent chain (then stored here).
  id gameController();
  void setGameController(const id& gameController) noexcept { gameController_ = gameController; }
  Ref<BBHGameEntity> parent() const noexcept { return Ref<BBHGameEntity>(parent_); }
  const std::vector<Ref<BBHGameEntity>>& children() const noexcept { return children_; }

 protected:
  // The entity keys of a settings dictionary; a subclass that reads them again over its own
  // defaults leaves the animators out, which the first reading has already added.
  void readSettings(const NSDictionary& settings, bool withAnimators = true);
  // alphaVel += alphaAccel (once per update), alpha += alphaVel × dt; below 0 the entity leaves
  // its parent, above 1 it is clamped and stops rising.
  void updateAlphaWithDeltaTime(double deltaTime);
  // Visits every attached child in list order, holding the node and the child meanwhile; tree
  // changes asked for during the visit wait until it ends. Every walk of the children uses it.
  template <class Visit>
  void walkChildren(Visit&& visit);
  // Each child drawn inside its own transform.
  void drawChildrenWithRenderer(BBHRenderer* renderer);

 private:
  // Counts the walks of this node's children in progress; the last to end does the deferred work.
  class ChildWalk {
   public:
    explicit ChildWalk(BBHGameEntity* node);
    ~ChildWalk();
    ChildWalk(const ChildWalk&) = delete;
    ChildWalk& operator=(const ChildWalk&) = delete;

   private:
    Ref<BBHGameEntity> node_;
  };

  bool isReceiverOrAncestor(const BBHGameEntity* entity) const;

  Ref<NSString> name_;
  vec3_s pos_{};
  vec2_s size_{};
  vec3_s vel_{}, accel_{};
  vec3_s rot_{}, rotVel_{}, rotAccel_{};
  vec3_s scale_{}, scaleVel_{}, scaleAccel_{};
  rgba_s color_{};
  float alpha_ = 0, alphaVel_ = 0, alphaAccel_ = 0;
  float lifetime_ = 0;
  bool visible_ = true;
  double spawnTime_ = 0;
  double removalTime_ = kNever;
  double fireTime_ = kNever;
  Weak<NSObject> gameController_;
  // Cleared by the parent when it lets the child go, and by the parent's destructor.
  BBHGameEntity* parent_ = nullptr;
  std::vector<Ref<BBHGameEntity>> children_;
  // Pending sets: each entity at most once, in the order it arrived.
  std::vector<Ref<BBHGameEntity>> newChildren_;
  std::vector<Ref<BBHGameEntity>> deadChildren_;
  // The parent whose newChildren_ holds this node, if any.
  Weak<BBHGameEntity> pendingParent_;
  int32_t walkDepth_ = 0;
  bool attachDeferred_ = false;
  bool cullDeferred_ = false;
  float minimumFrameRate_ = 0;
};

template <class Visit>
void BBHGameEntity::walkChildren(Visit&& visit) {
  const ChildWalk walk(this);
  // The list stays as it is until the walk ends, so its length is fixed.
  for (size_t i = 0; i < children_.size(); ++i) {
    const Ref<BBHGameEntity> child = children_[i];
    visit(*child);
  }
}
