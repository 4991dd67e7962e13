/*
 * Keeps a tree of entities moving and drawn. An update attaches waiting children, integrates the
 * rates, updates the children, culls those that left, and last looks at the fire and removal
 * times; a drawing pass walks the same list with each child's transform pushed around it. Tree
 * edits go through newChildren_ and deadChildren_, and walkDepth_ puts off applying them while the
 * list is in use. parent_ is a plain pointer, so adding, removing and destroying must keep it in
 * step with those lists. The registration at the end exposes members by name, which scripts and
 * the animator settings rely on.
 */
#include "scene/BBHGameEntity.h"

#include <algorithm>
#include <utility>
#include <unordered_set>

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/AnimatorFactory.h"
#include "scene/BBHRenderer.h"
#include "scene/BBHScene.h"
#include "scene/ModelViewTransform.h"

namespace {

// Every live entity, for the counts of their classes.
std::unordered_set<const BBHGameEntity*>& liveEntities() {
  // The set is made at first use, so an entity built during static initialisation elsewhere still
  // finds it ready.
  static std::unordered_set<const BBHGameEntity*> entities;
  return entities;
}

bool contains(const std::vector<Ref<BBHGameEntity>>& entities, const BBHGameEntity* entity) {
  return std::find(entities.begin(), entities.end(), entity) != entities.end();
}

// Removes every occurrence and is harmless when there is none, so callers need not check first.
void eraseAll(std::vector<Ref<BBHGameEntity>>& entities, const BBHGameEntity* entity) {
  entities.erase(std::remove(entities.begin(), entities.end(), entity), entities.end());
}

void insertOnce(std::vector<Ref<BBHGameEntity>>& entities, const Ref<BBHGameEntity>& entity) {
  if (!contains(entities, entity.get())) entities.push_back(entity);
}

// value += rate × dt, in double precision and rounded back; a rate of exactly 0 leaves it alone.
void integrate(float& value, float rate, double deltaTime) {
  // The zero test is more than a shortcut: with an infinite step, 0 × infinity would turn a
  // resting value into NaN.
  if (rate != 0.0f) value = static_cast<float>(static_cast<double>(value) + static_cast<double>(rate) * deltaTime);
}

void integrate(vec3_s& value, const vec3_s& rate, double deltaTime) {
  integrate(value.x, rate.x, deltaTime);
  integrate(value.y, rate.y, deltaTime);
  integrate(value.z, rate.z, deltaTime);
}

// A missing value or one that is not a number counts as 0, so addAnimator can compare a property
// with an absent target.
float floatOf(const id& value) {
  const auto number = castRef<NSNumber>(value);
  return number ? number->floatValue() : 0.0f;
}

// A null name matches nothing, not even the empty string; an entity has to be named "" to be found
// by "".
bool sameName(const Ref<NSString>& name, std::string_view wanted) { return name && name->utf8() == wanted; }

// The class named so, when its library has registered it.
bool isKindOfNamedClass(const BBHGameEntity& entity, std::string_view className) {
  // The class is looked up by name at run time, so this code needs no header for it. While no such
  // class is registered, the answer is false for every entity.
  const Class* cls = NSClassFromString(className);
  return cls && entity.isKindOfClass(cls);
}

}  // namespace

// ---- making ----

BBHGameEntity::BBHGameEntity() { liveEntities().insert(this); }

BBHGameEntity::BBHGameEntity(const id& gameController) : BBHGameEntity() {
  // The link is weak: an entity does not keep its controller alive, and gameController() must cope
  // with one that has gone.
  gameController_ = gameController;
  size_ = {1, 1};
  scale_ = {1, 1, 1};
}

BBHGameEntity::BBHGameEntity(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHGameEntity(gameController) {
  if (settings) readSettings(*settings);
}

BBHGameEntity::~BBHGameEntity() {
  // Leaves the set before anything else, so a count taken while the children are being released no
  // longer sees this half-destroyed node.
  liveEntities().erase(this);
  name_ = nullptr;
  // Removal only queues the children; the cull right after it drops them. No walk can be in
  // progress here, since a walk holds a reference to its node, so the cull is not put off.
  removeAllChildren();
  cullDeadChildren();
  // A child may refuse to leave (a sound still playing); it must not keep a link to this node.
  for (const Ref<BBHGameEntity>& child : children_) {
    if (child->parent_ == this) child->parent_ = nullptr;
  }
}

void BBHGameEntity::readSettings(const NSDictionary& settings, bool withAnimators) {
  if (auto name = castRef<NSString>(settings.objectForKey("name"))) setName(name);
  // Keys that are absent leave their field as it was, which lets a subclass read the settings a
  // second time over its own defaults.
  auto number = [&](std::string_view key) { return castRef<NSNumber>(settings.objectForKey(key)); };
  auto vector = [&](std::string_view key, vec3_s& field) {
    // A vector that is present replaces the whole field, not single components: a scale of (2, 2)
    // over the default (1, 1, 1) gives (2, 2, 0).
    if (id value = settings.objectForKey(key)) field = vec3_from_array(value);
  };
  if (auto value = number("spawnTime")) spawnTime_ = value->doubleValue();
  if (auto value = number("removalTime")) removalTime_ = value->doubleValue();
  if (auto value = number("lifetime")) lifetime_ = value->floatValue();
  vector("velocity", vel_);
  vector("acceleration", accel_);
  if (auto value = number("alpha")) alpha_ = value->floatValue();
  if (auto value = number("alphaVelocity")) alphaVel_ = value->floatValue();
  if (auto value = number("alphaAcceleration")) alphaAccel_ = value->floatValue();
  vector("rotation", rot_);
  vector("rotationVelocity", rotVel_);
  vector("rotationAcceleration", rotAccel_);
  vector("scaleVelocity", scaleVel_);
  vector("scaleAcceleration", scaleAccel_);
  vector("scale", scale_);
  if (id value = settings.objectForKey("color")) color_ = color_from_array(value);
  // Animators come after all the plain keys because addAnimator compares the property's current
  // value with the target. With alpha 0.5 in the settings, a float animator towards 0.5 is
  // dropped; read earlier, it would have been compared with alpha 0.
  if (!withAnimators) return;
  if (auto animator = castRef<NSDictionary>(settings.objectForKey("animator"))) addAnimator(animator);
  if (auto animators = castRef<NSArray>(settings.objectForKey("animators"))) {
    for (const id& animator : *animators) addAnimator(castRef<NSDictionary>(animator));
  }
}

Ref<NSCountedSet> BBHGameEntity::entityInstanceCounts() {
  auto counts = NSCountedSet::set();
  for (const BBHGameEntity* entity : liveEntities()) counts->addObject(id(entity->objectClass()));
  return counts;
}

// ---- tree ----

void BBHGameEntity::addChild(const Ref<BBHGameEntity>& child) {
  // Nil is let through quietly, so the animator makers may return nothing and settings lists may
  // hold entries of the wrong type.
  if (!child) return;
  // Two parents waiting for the same child would leave its place to the order of their updates.
  const Ref<BBHGameEntity> waiting = child->pendingParent_.lock();
  if (waiting && waiting.get() != this) eraseAll(waiting->newChildren_, child.get());
  insertOnce(newChildren_, child);
  child->pendingParent_ = Weak<BBHGameEntity>(this);
}

void BBHGameEntity::addChildren(const Ref<NSArray>& children) {
  if (!children) return;
  for (const id& child : *children) addChild(castRef<BBHGameEntity>(child));
}

void BBHGameEntity::removeFromParent() {
  BBHGameEntity* parent = parent_;
  // Without a parent there is nothing to leave; an entity that is merely waiting in some
  // newChildren_ stays there.
  if (!parent) return;
  Ref<BBHGameEntity> self(this);
  // The dead list holds a counted reference, so the entity lives at least until the parent's cull.
  insertOnce(parent->deadChildren_, self);
  // A re-add still pending at the old parent came before this removal.
  eraseAll(parent->newChildren_, this);
  // The link goes at once but the entry in children_ stays until the cull. In between, parent() is
  // null while the old parent still lists the entity.
  parent_ = nullptr;
}

void BBHGameEntity::removeAllChildren() {
  for (size_t i = 0; i < children_.size(); ++i) {
    // An entry whose parent_ is another node is a leftover of a child that has moved on; removing
    // it here would tear it out of its new parent.
    if (children_[i]->parent_ == this) children_[i]->removeFromParent();
  }
  newChildren_.clear();
}

void BBHGameEntity::dropNewChildren() {
  for (const Ref<BBHGameEntity>& child : newChildren_) {
    if (child->pendingParent_.lock().get() == this) child->pendingParent_ = nullptr;
  }
  newChildren_.clear();
}

void BBHGameEntity::attachNewChildren() {
  if (walkDepth_ > 0) {
    attachDeferred_ = true;
    return;
  }
  if (newChildren_.empty()) return;
  // The waiting list is moved out first, so additions made while this loop runs, for example by an
  // overridden removeFromParent, go into a fresh list and wait for the next attach.
  const std::vector<Ref<BBHGameEntity>> arrived = std::move(newChildren_);
  newChildren_.clear();
  for (const Ref<BBHGameEntity>& child : arrived) {
    // A node never becomes its own descendant: the tree would have no end.
    if (isReceiverOrAncestor(child.get())) continue;
    // Leaving the old parent queues the child in that parent's dead list, so its stale entry goes
    // at the old parent's own cull.
    if (child->parent_ && child->parent_ != this) child->removeFromParent();
    // A child re-added here, or removed and re-added before the cull, is still in the list: it
    // moves to the end instead of being culled with its stale entry.
    if (child->parent_ == this || contains(deadChildren_, child.get())) {
      // With a and b in the list, re-adding a gives b, a. The dead entry has to go as well, or the
      // next cull would take the child out again.
      eraseAll(children_, child.get());
      eraseAll(deadChildren_, child.get());
    }
    child->parent_ = this;
    child->pendingParent_ = nullptr;
    // A child with a live controller link keeps it; otherwise it takes the one found from this
    // node upwards.
    if (!child->gameController_.lock()) child->gameController_ = gameController();
    children_.push_back(child);
  }
}

void BBHGameEntity::cullDeadChildren() {
  if (walkDepth_ > 0) {
    cullDeferred_ = true;
    return;
  }
  if (deadChildren_.empty()) return;
  // The local list keeps the dead entities alive until children_ is compacted, so destructors that
  // run on return find the list in order.
  const std::vector<Ref<BBHGameEntity>> dead = std::move(deadChildren_);
  deadChildren_.clear();
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [&](const Ref<BBHGameEntity>& child) { return contains(dead, child.get()); }),
                  children_.end());
}

BBHGameEntity::ChildWalk::ChildWalk(BBHGameEntity* node) : node_(node) { ++node_->walkDepth_; }

BBHGameEntity::ChildWalk::~ChildWalk() {
  // Walks can nest on one node, for example a draw started inside an update. Only the outermost
  // walk applies the deferred work.
  if (--node_->walkDepth_ > 0) return;
  // Attaching goes before culling because it takes re-added children off the dead list. The flags
  // are cleared before the calls, and node_ is released only after both.
  if (std::exchange(node_->attachDeferred_, false)) node_->attachNewChildren();
  if (std::exchange(node_->cullDeferred_, false)) node_->cullDeadChildren();
}

bool BBHGameEntity::isReceiverOrAncestor(const BBHGameEntity* entity) const {
  // Starts at the node itself, so adding an entity to itself is caught by the same test as adding
  // an ancestor.
  for (const BBHGameEntity* node = this; node; node = node->parent_) {
    if (node == entity) return true;
  }
  return false;
}

// ---- lookups ----

Ref<BBHGameEntity> BBHGameEntity::childNamed(std::string_view name) const {
  for (const Ref<BBHGameEntity>& child : children_) {
    // With equal names the earliest in the list wins. A removed child can still be found until the
    // cull.
    if (sameName(child->name_, name)) return child;
  }
  return nullptr;
}

Ref<BBHGameEntity> BBHGameEntity::childNamed(const Ref<NSString>& name) const {
  return name ? childNamed(std::string_view(name->utf8())) : nullptr;
}

Ref<BBHGameEntity> BBHGameEntity::childAtPath(std::string_view path) const {
  const BBHGameEntity* node = this;
  Ref<BBHGameEntity> found;
  while (true) {
    const size_t slash = path.find('/');
    // For "Game/Score" the first round looks for "Game" and keeps "Score"; the second finds no
    // slash and searches for all that is left. Empty parts are names too, so "Game/" asks for a
    // child of Game named "".
    found = node->childNamed(path.substr(0, slash));
    if (!found || slash == std::string_view::npos) return found;
    node = found.get();
    path.remove_prefix(slash + 1);
  }
}

Ref<BBHGameEntity> BBHGameEntity::childAtPath(const Ref<NSString>& path) const {
  return path ? childAtPath(std::string_view(path->utf8())) : nullptr;
}

Ref<BBHGameEntity> BBHGameEntity::currentLayer() {
  for (BBHGameEntity* node = this; node; node = node->parent_) {
    if (isKindOfNamedClass(*node, "BBHLayer")) return Ref<BBHGameEntity>(node);
  }
  return nullptr;
}

Ref<BBHGameEntity> BBHGameEntity::currentScene() {
  for (BBHGameEntity* node = this; node; node = node->parent_) {
    if (dynamic_cast<BBHScene*>(node)) return Ref<BBHGameEntity>(node);
  }
  return nullptr;
}

id BBHGameEntity::gameController() {
  if (id link = gameController_.lock()) return link;
  for (BBHGameEntity* node = parent_; node; node = node->parent_) {
    if (id link = node->gameController_.lock()) {
      // Storing the link saves the climb next time. It also means that a later change at the
      // ancestor does not reach this node.
      gameController_ = link;
      return link;
    }
  }
  return nullptr;
}

// The copy keeps a mutable string that the caller changes later from renaming the entity.
void BBHGameEntity::setName(const Ref<NSString>& name) { name_ = name ? castRef<NSString>(name->copy()) : nullptr; }

// ---- animators ----

void BBHGameEntity::addAnimator(const Ref<NSDictionary>& settings) {
  if (!settings) return;
  const auto type = castRef<NSString>(settings->objectForKey("type"));
  if (sameName(type, "vec3")) {
    addVec3Animator(settings);
  } else if (sameName(type, "float")) {
    // An animator that would start at its target has nothing to do. A delta moves from wherever
    // the property is, so only an absolute target can already be reached.
    const auto property = castRef<NSString>(settings->objectForKey("animatedProperty"));
    if (!property) return;
    if (settings->objectForKey("deltaValue") ||
        floatOf(valueForKey(property->utf8())) != floatOf(settings->objectForKey("targetValue"))) {
      addFloatAnimator(settings);
    }
  }
}

void BBHGameEntity::addVec3Animator(const Ref<NSDictionary>& settings) {
  // addChild makes the animator wait like any other child, so it first runs at the next update of
  // this node.
  addChild(makeVec3Animator(gameController(), settings));
}

void BBHGameEntity::addFloatAnimator(const Ref<NSDictionary>& settings) {
  addChild(makeFloatAnimator(gameController(), settings));
}

void BBHGameEntity::removeAllAnimators() {
  for (size_t i = 0; i < children_.size(); ++i) {
    // Covers attached animators only; those added since the last attach are still in newChildren_
    // and stay.
    if (isKindOfNamedClass(*children_[i], "BBHAnimator")) children_[i]->removeFromParent();
  }
}

// ---- update ----

void BBHGameEntity::updateWithTimeDeltaTime(double time, double deltaTime) {
  // Whatever the children or the trigger do, the node lives to the end of its update.
  const Ref<BBHGameEntity> self(this);
  // Comes before the spawn check, so children added to a node that has not spawned are in place
  // when it does.
  attachNewChildren();
  // An invisible node stands still as a whole: no motion, no child updates, no trigger and no
  // removal until it is visible again.
  if (!visible_ || spawnTime_ > time) return;
  updateTransformsWithDeltaTime(deltaTime);
  walkChildren([&](BBHGameEntity& child) { child.updateWithTimeDeltaTime(time, deltaTime); });
  // Children that left during the walk go in this same update, not one frame later.
  cullDeadChildren();
  // Comparing with >= catches a time that falls between two frames. The trigger comes before the
  // removal check, so with both times equal the node is still attached when it fires.
  if (time >= fireTime_) {
    trigger();
    fireTime_ = kNever;
  }
  if (time >= removalTime_) removeFromParent();
}

void BBHGameEntity::updateAlphaWithDeltaTime(double deltaTime) {
  // The alpha acceleration is added once per update, not scaled by the step.
  if (alphaAccel_ != 0.0f) alphaVel_ += alphaAccel_;
  integrate(alpha_, alphaVel_, deltaTime);
  // Leaving does not cut the update short: the remaining rates, the children and a due trigger
  // still follow. An alpha of exactly 0 stays.
  if (alpha_ < 0.0f) removeFromParent();
  if (alpha_ > 1.0f) {
    alpha_ = 1.0f;
    // Only a rising rate is stopped. Alpha 1.5 with rate -0.5 and a step of 0.1 reaches 1.45, is
    // clamped to 1 and keeps falling from there.
    if (alphaVel_ > 0.0f) alphaVel_ = 0.0f;
  }
}

void BBHGameEntity::updateTransformsWithDeltaTime(double deltaTime) {
  updateAlphaWithDeltaTime(deltaTime);
  // Each velocity is stepped before the value it drives, so the new velocity counts: acceleration
  // 2 and step 0.5 from rest give velocity 1 and a move of 0.5. Swapping the lines would give no
  // move in the first step.
  integrate(vel_, accel_, deltaTime);
  integrate(pos_, vel_, deltaTime);
  integrate(rotVel_, rotAccel_, deltaTime);
  integrate(rot_, rotVel_, deltaTime);
  integrate(scaleVel_, scaleAccel_, deltaTime);
  integrate(scale_, scaleVel_, deltaTime);
}

// ---- drawing ----

void BBHGameEntity::drawWithRenderer(BBHRenderer* renderer) {
  if (!visible_ || !renderer) return;
  const double frameTime = renderer->frameTime();
  // Both ends belong to the window, so a frame exactly at the removal time is still drawn.
  if (frameTime < spawnTime_ || frameTime > removalTime_) return;
  drawChildrenWithRenderer(renderer);
}

void BBHGameEntity::drawChildrenWithRenderer(BBHRenderer* renderer) {
  walkChildren([&](BBHGameEntity& child) {
    // The parent pushes the transform around the child's draw, so an override of drawWithRenderer
    // need not do it, and a root is drawn without its own. An overridden applyTransform must leave
    // exactly one push for the pop below.
    child.applyTransform();
    child.drawWithRenderer(renderer);
    child.unapplyTransform();
  });
}

void BBHGameEntity::applyTransform() { pushModelViewTransform(pos_, rot_, scale_); }

void BBHGameEntity::unapplyTransform() { popModelViewTransform(); }

// ---- registration ----

namespace {
Ref<NSArray> childrenArray(BBHGameEntity* entity) {
  // Builds a new array from the current list, so a script that holds it does not see later tree
  // changes.
  return NSArray::arrayWithVector({entity->children().begin(), entity->children().end()});
}
}  // namespace

BOPBOP_REGISTER(BBHGameEntity) {
  using E = BBHGameEntity;
  // Themes that come with downloaded songs build their scenes from entities too.
  cls.scriptable();
  // The names are also the keys of valueForKey, which addAnimator uses to read an animated
  // property; renaming one breaks settings that mention it.
  cls.property<&E::pos, &E::setPos>("pos");
  cls.property<&E::size, &E::setSize>("size");
  cls.property<&E::vel, &E::setVel>("vel");
  cls.property<&E::accel, &E::setAccel>("accel");
  cls.property<&E::rotation, &E::setRotation>("rotation");
  cls.property<&E::rotationVelocity, &E::setRotationVelocity>("rotationVelocity");
  cls.property<&E::rotationAccel, &E::setRotationAccel>("rotationAccel");
  cls.property<&E::scale, &E::setScale>("scale");
  cls.property<&E::scaleVelocity, &E::setScaleVelocity>("scaleVelocity");
  cls.property<&E::scaleAcceleration, &E::setScaleAcceleration>("scaleAcceleration");
  cls.property<&E::color, &E::setColor>("color");
  cls.property<&E::alpha, &E::setAlpha>("alpha");
  cls.property<&E::alphaVel, &E::setAlphaVel>("alphaVel");
  cls.property<&E::alphaAccel, &E::setAlphaAccel>("alphaAccel");
  cls.property<&E::lifetime, &E::setLifetime>("lifetime");
  cls.property<&E::minimumFrameRate, &E::setMinimumFrameRate>("minimumFrameRate");
  cls.property<&E::removalTime, &E::setRemovalTime>("removalTime");
  cls.property<&E::fireTime, &E::setFireTime>("fireTime");
  cls.property<&E::visible, &E::setVisible>("visible");
  cls.property<&E::name, &E::setName>("name", {.storage = PropertyStorage::Copy});
  cls.property<&E::gameController, &E::setGameController>("gameController", {.storage = PropertyStorage::Assign});
  // Registered without a setter, like the three after it: scripts change the tree through
  // addChild: and removeFromParent.
  cls.property<&E::parent>("parent");
  cls.property<&childrenArray>("children");
  cls.property<&E::currentLayer>("currentLayer");
  cls.property<&E::currentScene>("currentScene");
  cls.classMethod<&E::entityInstanceCounts>("entityInstanceCounts");
  cls.method<&E::addChild>("addChild:");
  cls.method<&E::addChildren>("addChildren:");
  cls.method<&E::removeFromParent>("removeFromParent");
  cls.method<&E::removeAllChildren>("removeAllChildren");
  cls.method<&E::attachNewChildren>("attachNewChildren");
  cls.method<&E::cullDeadChildren>("cullDeadChildren");
  // The cast picks the NSString overload, since childNamed also has a string_view form and its
  // bare address would be ambiguous.
  cls.method<static_cast<Ref<E> (E::*)(const Ref<NSString>&) const>(&E::childNamed)>("childNamed:");
  cls.method<static_cast<Ref<E> (E::*)(const Ref<NSString>&) const>(&E::childAtPath)>("childAtPath:");
  cls.method<&E::addAnimator>("addAnimator:");
  cls.method<&E::addVec3Animator>("addVec3Animator:");
  cls.method<&E::addFloatAnimator>("addFloatAnimator:");
  cls.method<&E::removeAllAnimators>("removeAllAnimators");
  cls.method<&E::updateWithTimeDeltaTime>("updateWithTime:deltaTime:");
  cls.method<&E::updateTransformsWithDeltaTime>("updateTransformsWithDeltaTime:");
  cls.method<&E::drawWithRenderer>("drawWithRenderer:");
  cls.method<&E::applyTransform>("applyTransform");
  cls.method<&E::unapplyTransform>("unapplyTransform");
  cls.method<&E::trigger>("trigger");
}
