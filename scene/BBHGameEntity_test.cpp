/*
 * Checks the entity tree by running real updates and draws on small trees and comparing the
 * results with worked values. Probe nodes write their calls into a shared log, so a test can check
 * the order of events and not just the final state. Trees are built with helpers that attach at
 * once, while the tests of pending changes call addChild and removeFromParent themselves. Lifetime
 * tests drop their own references and watch weak links, leaving the tree as the sole owner. The
 * drawing tests at the end use a renderer fixture and read the matrix back from GL.
 */
#include "scene/BBHGameEntity.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/Class.h"
#include "scene/BBHScene.h"
#include "scene/testing/RendererFixture.h"

namespace {

// An entity that notes its updates, triggers and draws in a shared log and can run code at its
// trigger.
class Probe : public BBHGameEntity {
 public:
  // The settings go to the base constructor, so a probe can have a spawn time or rates from the
  // start. The log is borrowed and must outlive every call the probe logs.
  Probe(std::string label, std::vector<std::string>* log, const Ref<NSDictionary>& settings = nullptr)
      : BBHGameEntity(nullptr, settings), label_(std::move(label)), log_(log) {}

  void updateWithTimeDeltaTime(double time, double deltaTime) override {
    // Logged before the base class decides anything, so a probe that is not spawned still shows
    // that it was asked.
    log_->push_back("update " + label_);
    BBHGameEntity::updateWithTimeDeltaTime(time, deltaTime);
  }
  void trigger() override {
    // Notes whether the parent link still stood at the trigger, which tells a trigger before the
    // removal from one after it.
    log_->push_back("trigger " + label_ + (parent() ? " attached" : " detached"));
    if (onTrigger) onTrigger();
  }
  void drawWithRenderer(BBHRenderer* renderer) override {
    log_->push_back("draw " + label_);
    BBHGameEntity::drawWithRenderer(renderer);
  }

  // Left empty, the trigger is just logged.
  std::function<void()> onTrigger;

 private:
  std::string label_;
  std::vector<std::string>* log_;
};

// Passing a null controller picks the constructor that sets scale 1, unlike the plain one that
// leaves scale 0. Alpha is 0 with no rate, which is not below 0, so such a node stays in its tree.
Ref<BBHGameEntity> entity() { return makeRef<BBHGameEntity>(nullptr); }

Ref<BBHGameEntity> named(const char* name) {
  auto node = entity();
  node->setName(NSString::stringWithUTF8String(name));
  return node;
}

// Attaches the child at once, as the first update of the parent does.
Ref<BBHGameEntity> attached(const Ref<BBHGameEntity>& parent, const Ref<BBHGameEntity>& child) {
  // Works outside a walk only; inside one the attach would be put off. It returns the child, so
  // calls can be nested to build a chain.
  parent->addChild(child);
  parent->attachNewChildren();
  return child;
}

// Arrays compare and print as a whole, so one expectation covers all three components exactly.
std::array<float, 3> components(vec3_s v) { return {v.x, v.y, v.z}; }

TEST(BBHGameEntity, InitialisersSetTheirDefaults) {
  const auto plain = makeRef<BBHGameEntity>();
  EXPECT_TRUE(plain->visible());
  EXPECT_EQ(components(plain->scale()), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(plain->removalTime(), BBHGameEntity::kNever);
  // The literal pins the value of kNever itself, which the line before compares only by name.
  EXPECT_EQ(plain->fireTime(), 4294967295.0);
  const auto controller = makeRef<NSObject>();
  const auto game = makeRef<BBHGameEntity>(controller);
  EXPECT_EQ(game->gameController(), controller);
  EXPECT_EQ(components(game->scale()), (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(game->size().x, 1);
  EXPECT_EQ(game->size().y, 1);
  EXPECT_EQ(game->alpha(), 0);
}

TEST(BBHGameEntity, SettingsSetTheEntityKeys) {
  // A mutable string is used on purpose: changing it after the entity is made shows whether the
  // name was copied.
  auto name = NSMutableString::stringWithString(NSString::stringWithUTF8String("Lights"));
  const auto settings = NSDictionary::dictionaryWithEntries({
      {"name", id(name)},
      {"removalTime", 12.5},
      {"lifetime", 3},
      {"velocity", NSArray::arrayWithObjects({1})},
      {"acceleration", NSArray::arrayWithObjects({0, 2})},
      {"alpha", 0.5},
      {"alphaVelocity", -0.25},
      {"alphaAcceleration", 0.125},
      {"rotation", NSArray::arrayWithObjects({0, 0, 90})},
      {"rotationVelocity", NSArray::arrayWithObjects({1, 2, 3})},
      {"rotationAcceleration", NSArray::arrayWithObjects({4})},
      {"scale", NSArray::arrayWithObjects({2, 2})},
      {"scaleVelocity", NSArray::arrayWithObjects({0.5})},
      {"scaleAcceleration", NSArray::arrayWithObjects({0, 0, 1})},
      {"color", NSArray::arrayWithObjects({1, 0.5, 0})},
  });
  const auto node = makeRef<BBHGameEntity>(nullptr, settings);
  name->appendString("!");  // the entity keeps its own copy
  EXPECT_EQ(node->name()->utf8(), "Lights");
  EXPECT_EQ(node->removalTime(), 12.5);
  EXPECT_EQ(node->lifetime(), 3);
  EXPECT_EQ(components(node->vel()), (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(components(node->accel()), (std::array<float, 3>{0, 2, 0}));
  EXPECT_EQ(node->alpha(), 0.5f);
  EXPECT_EQ(node->alphaVel(), -0.25f);
  EXPECT_EQ(node->alphaAccel(), 0.125f);
  EXPECT_EQ(components(node->rotation()), (std::array<float, 3>{0, 0, 90}));
  EXPECT_EQ(components(node->rotationVelocity()), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(components(node->rotationAccel()), (std::array<float, 3>{4, 0, 0}));
  // The missing third component becomes 0 and does not keep the default 1 of the constructor.
  EXPECT_EQ(components(node->scale()), (std::array<float, 3>{2, 2, 0}));
  EXPECT_EQ(components(node->scaleVelocity()), (std::array<float, 3>{0.5f, 0, 0}));
  EXPECT_EQ(components(node->scaleAcceleration()), (std::array<float, 3>{0, 0, 1}));
  // 0.5 × 255 is 127.5, which is cut to 127, not rounded up. The missing fourth component gives
  // full opacity.
  EXPECT_EQ((std::array<uint8_t, 4>{node->color().r, node->color().g, node->color().b, node->color().a}),
            (std::array<uint8_t, 4>{255, 127, 0, 255}));
  // Absent keys keep the defaults of initWithGame:.
  EXPECT_EQ(components(node->pos()), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(node->fireTime(), BBHGameEntity::kNever);
}

TEST(BBHGameEntity, AnimatorSettingsAreSkippedWithALogLine) {
  NSLogCapture log;
  // Four animators, two requests: the vec3 one and the float one towards 1 are asked for; the one
  // towards 0.5 is already there, because alpha 0.5 is read before the animators, and "colour"
  // matches no type.
  const auto settings = NSDictionary::dictionaryWithEntries({
      {"alpha", 0.5},
      {"animators", NSArray::arrayWithObjects({
                        id(NSDictionary::dictionaryWithEntries({{"type", "vec3"}})),
                        id(NSDictionary::dictionaryWithEntries(
                            {{"type", "float"}, {"animatedProperty", "alpha"}, {"targetValue", 0.5}})),
                        id(NSDictionary::dictionaryWithEntries(
                            {{"type", "float"}, {"animatedProperty", "alpha"}, {"targetValue", 1}})),
                        id(NSDictionary::dictionaryWithEntries({{"type", "colour"}})),
                    })},
  });
  const auto node = makeRef<BBHGameEntity>(nullptr, settings);
  // Attaching shows that neither request left a child waiting.
  node->attachNewChildren();
  EXPECT_TRUE(node->children().empty());
  // The float animator already at its target is not asked for; the unknown type is ignored.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.lines()[0].find("vec3") != std::string::npos);
  EXPECT_TRUE(log.lines()[1].find("float") != std::string::npos);
}

TEST(BBHGameEntity, FutureSpawnStopsEverythingButAttaching) {
  std::vector<std::string> log;
  const auto root = entity();
  const auto waiting = makeRef<Probe>(
      "waiting", &log,
      NSDictionary::dictionaryWithEntries({{"spawnTime", 5}, {"velocity", NSArray::arrayWithObjects({10})}}));
  // Fire and removal times already in the past must not act either while the node waits for its
  // spawn.
  waiting->setFireTime(0);
  waiting->setRemovalTime(0);
  attached(root, waiting);
  const auto child = makeRef<Probe>("child", &log);
  waiting->addChild(child);

  root->updateWithTimeDeltaTime(1, 0.5);
  // The child is missing from the log: the update returned right after attaching it.
  EXPECT_EQ(log, (std::vector<std::string>{"update waiting"}));
  EXPECT_EQ(waiting->children().size(), 1u);  // attached although not spawned
  EXPECT_EQ(waiting->pos().x, 0);
  EXPECT_EQ(root->children().size(), 1u);

  log.clear();
  // Time 5 equals the spawn time, and that is enough. The step of 0.5 at velocity 10 moves the
  // node to 5, then the child updates, the trigger fires and the removal comes last.
  root->updateWithTimeDeltaTime(5, 0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"update waiting", "update child", "trigger waiting attached"}));
  EXPECT_EQ(waiting->pos().x, 5);
  EXPECT_TRUE(root->children().empty());  // removed at its removal time, culled by the root at once
}

TEST(BBHGameEntity, TriggerFiresOnceBeforeRemoval) {
  std::vector<std::string> log;
  const auto root = entity();
  const auto timed = attached(root, makeRef<Probe>("timed", &log));
  // Equal times test the order: the log must say "attached", so the trigger ran before the
  // removal.
  timed->setFireTime(2);
  timed->setRemovalTime(2);
  root->updateWithTimeDeltaTime(1.999, 0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"update timed"}));
  root->updateWithTimeDeltaTime(2, 0.1);
  EXPECT_EQ(log.back(), "trigger timed attached");
  EXPECT_EQ(timed->fireTime(), BBHGameEntity::kNever);
  EXPECT_TRUE(root->children().empty());
  EXPECT_FALSE(timed->parent());
  log.clear();
  // A detached node can still be updated. Its removal time has passed, but with no parent that has
  // no effect, and the fire time has been reset, so there is no second trigger.
  timed->updateWithTimeDeltaTime(3, 0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"update timed"}));
}

TEST(BBHGameEntity, AlphaAccelerationIsAddedOncePerUpdate) {
  // Two updates give 0.1 + 0.1 = 0.2 for each step length; scaling by the step would give three
  // different rates. Even the step of 2 brings alpha just to 0.6, so the clamp at 1 does not reset
  // the rate.
  for (double deltaTime : {1.0 / 30, 0.5, 2.0}) {
    const auto node = entity();
    node->setAlphaAccel(0.1f);
    node->updateWithTimeDeltaTime(0, deltaTime);
    node->updateWithTimeDeltaTime(deltaTime, deltaTime);
    EXPECT_EQ(node->alphaVel(), 0.2f) << deltaTime;
  }
}

// One row is one update: the starting alpha and rate, the step, and what must be left afterwards.
struct AlphaCase {
  const char* what;
  float alpha, alphaVel;
  double deltaTime;
  float expectedAlpha, expectedVel;
  bool removed;
};

TEST(BBHGameEntity, AlphaBelowZeroRemovesAndAboveOneClamps) {
  // The first row ends at -0.5: alpha is not clamped at the lower end, the node just leaves. In
  // the second, 1.9 is clamped and the rate stopped; in the third, 1.45 is clamped but the falling
  // rate is kept.
  const AlphaCase cases[] = {
      {"falls below 0", 0.5f, -1, 1, -0.5f, -1, true},
      {"rises above 1", 0.9f, 1, 1, 1, 0, false},
      {"set above 1 and falling", 1.5f, -0.5f, 0.1, 1, -0.5f, false},
      {"still in range", 0.5f, 0.25f, 1, 0.75f, 0.25f, false},
  };
  for (const auto& c : cases) {
    const auto root = entity();
    const auto node = attached(root, entity());
    node->setAlpha(c.alpha);
    node->setAlphaVel(c.alphaVel);
    root->updateWithTimeDeltaTime(0, c.deltaTime);
    EXPECT_EQ(node->alpha(), c.expectedAlpha) << c.what;
    EXPECT_EQ(node->alphaVel(), c.expectedVel) << c.what;
    // One update of the root is enough, since it culls after walking its children.
    EXPECT_EQ(root->children().empty(), c.removed) << c.what;
  }
}

TEST(BBHGameEntity, RatesIntegrateInDoublePrecisionWithTheNewVelocity) {
  const auto node = entity();
  node->setAccel({2, 0, 0});
  node->setRotationAccel({0, 4, 0});
  node->setScaleAcceleration({0, 0, 6});
  // With step 0.5, acceleration 2 makes velocity 1 and then position 0.5. Using the old velocity
  // would leave every value where it started. Scale begins at 1, so its z ends at 1 + 3 × 0.5 =
  // 2.5.
  node->updateTransformsWithDeltaTime(0.5);
  EXPECT_EQ(components(node->vel()), (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(components(node->pos()), (std::array<float, 3>{0.5f, 0, 0}));
  EXPECT_EQ(components(node->rotationVelocity()), (std::array<float, 3>{0, 2, 0}));
  EXPECT_EQ(components(node->rotation()), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(components(node->scaleVelocity()), (std::array<float, 3>{0, 0, 3}));
  EXPECT_EQ(components(node->scale()), (std::array<float, 3>{1, 1, 2.5f}));

  // 0.1 + 3.3 × 1/30 rounds to 0.209999993 from double; single-precision steps give 0.210000008.
  const auto precise = entity();
  precise->setPos({0.1f, 0, 0});
  precise->setVel({3.3f, 0, 0});
  precise->updateTransformsWithDeltaTime(1.0 / 30);
  EXPECT_EQ(precise->pos().x, 0.209999993f);
}

TEST(BBHGameEntity, ZeroRatesAreNotIntegrated) {
  const auto node = entity();
  node->setVel({1, 0, 0});
  // The infinite step makes any multiplication by a zero rate visible as NaN, so resting values
  // show whether they were touched.
  node->updateTransformsWithDeltaTime(std::numeric_limits<double>::infinity());
  EXPECT_EQ(node->pos().x, std::numeric_limits<float>::infinity());
  EXPECT_EQ(node->pos().y, 0);  // 0 × infinity would have made it NaN
  EXPECT_EQ(node->alpha(), 0);
  EXPECT_EQ(components(node->scale()), (std::array<float, 3>{1, 1, 1}));
}

TEST(BBHGameEntity, AdditionsAndRemovalsWaitForTheNextUpdate) {
  const auto root = entity();
  const auto child = entity();
  root->addChild(child);
  // Adding nil must not leave an entry that the update would then attach.
  root->addChild(nullptr);
  EXPECT_TRUE(root->children().empty());
  EXPECT_FALSE(child->parent());
  // A step of 0 keeps all values still; just the attaching and culling parts of the update matter
  // here.
  root->updateWithTimeDeltaTime(0, 0);
  ASSERT_EQ(root->children().size(), 1u);
  EXPECT_EQ(child->parent(), root);

  child->removeFromParent();
  // The two halves of a removal: the link is gone at once, the list entry waits for the root's
  // next update.
  EXPECT_FALSE(child->parent());
  EXPECT_EQ(root->children().size(), 1u);
  root->updateWithTimeDeltaTime(0, 0);
  EXPECT_TRUE(root->children().empty());
}

TEST(BBHGameEntity, ReaddingAChildKeepsItOnceAtTheEnd) {
  const auto root = entity();
  const auto a = attached(root, named("a"));
  const auto b = attached(root, named("b"));
  // The list is a, b and becomes b, a: the old entry is dropped before the new one is appended, so
  // a is not in it twice.
  root->addChild(a);  // to its own parent
  root->updateWithTimeDeltaTime(0, 0);
  EXPECT_EQ(root->children(), (std::vector<Ref<BBHGameEntity>>{b, a}));
  EXPECT_EQ(a->parent(), root);

  // b now has no parent but is still in the list and on the dead list. The attach must clear both,
  // or the cull of the same update would take it out again.
  b->removeFromParent();
  root->addChild(b);  // removed, then re-added before the cull
  root->updateWithTimeDeltaTime(0, 0);
  EXPECT_EQ(root->children(), (std::vector<Ref<BBHGameEntity>>{a, b}));
  EXPECT_EQ(b->parent(), root);

  root->addChild(a);
  // The removal also cancels the waiting re-add; otherwise a would come straight back at the
  // update.
  a->removeFromParent();  // the later removal wins
  root->updateWithTimeDeltaTime(0, 0);
  EXPECT_EQ(root->children(), (std::vector<Ref<BBHGameEntity>>{b}));
  EXPECT_FALSE(a->parent());
}

TEST(BBHGameEntity, AddingElsewhereMovesTheChild) {
  const auto oldParent = entity();
  const auto newParent = entity();
  const auto child = attached(oldParent, entity());
  newParent->addChild(child);
  // The new parent updates first, so the old one is left with an entry for a child that now
  // belongs elsewhere.
  newParent->updateWithTimeDeltaTime(0, 0);
  EXPECT_EQ(child->parent(), newParent);
  EXPECT_EQ(oldParent->children().size(), 1u);  // until its own cull
  // Culling that stale entry must not disturb the child's new parent link.
  oldParent->updateWithTimeDeltaTime(0, 0);
  EXPECT_TRUE(oldParent->children().empty());
  EXPECT_EQ(newParent->children(), (std::vector<Ref<BBHGameEntity>>{child}));
}

TEST(BBHGameEntity, AChildWaitsAtTheParentItWasLastAddedTo) {
  const auto first = entity();
  const auto second = entity();
  const auto child = entity();
  first->addChild(child);
  // Takes the child off the first parent's waiting list, so the update order below cannot bring it
  // back there.
  second->addChild(child);
  // Whichever parent updates last, the later addition holds.
  second->updateWithTimeDeltaTime(0, 0);
  first->updateWithTimeDeltaTime(0, 0);
  EXPECT_EQ(child->parent(), second);
  EXPECT_TRUE(first->children().empty());
  EXPECT_EQ(second->children(), (std::vector<Ref<BBHGameEntity>>{child}));
}

// ---- walks that the walked change ----

// Each case changes the tree from inside an update of the walk; the walk goes on in its order
// and the change is done when the walking node is through.
TEST(BBHGameEntity, TreeChangedDuringItsWalkKeepsEveryWalkerAlive) {
  using Change = std::function<void(BBHGameEntity& root, BBHGameEntity& parent, BBHGameEntity& leaf)>;
  // The flags describe the tree after one update. With parentKept the root holds parent and
  // sibling; otherwise it holds the newcomer or the sibling alone.
  struct Case {
    const char* name;
    Change atLeafTrigger;  // the leaf is a child of the parent, the parent the root's first child
    bool parentKept;       // else the root's children after the update are the newcomer or the sibling
    bool newcomer;
  };
  const Case cases[] = {
      {"the leaf removes itself and culls its parent",
       [](BBHGameEntity&, BBHGameEntity& parent, BBHGameEntity& leaf) {
         // Two walks are in progress when this runs, the root's and the parent's. The cull asked
         // of the parent waits for the parent's walk to end.
         leaf.removeFromParent();
         parent.cullDeadChildren();
       },
       true, false},
      {"the leaf empties its parent and culls it",
       [](BBHGameEntity&, BBHGameEntity& parent, BBHGameEntity&) {
         parent.removeAllChildren();
         parent.cullDeadChildren();
       },
       true, false},
      {"the leaf removes its parent and culls the root",
       [](BBHGameEntity& root, BBHGameEntity& parent, BBHGameEntity&) {
         // Only the root's list changes, yet the leaf goes too, because the parent was its last
         // owner.
         parent.removeFromParent();
         root.cullDeadChildren();
       },
       false, false},
      {"the leaf empties the root, culls it and attaches a newcomer at once",
       [](BBHGameEntity& root, BBHGameEntity&, BBHGameEntity&) {
         // The removal covers parent and sibling, and the sibling is still updated, since the walk
         // goes on over the unchanged list. At its end the newcomer is attached and then the two
         // are culled.
         root.removeAllChildren();
         root.cullDeadChildren();
         root.addChild(makeRef<BBHGameEntity>(nullptr));
         root.attachNewChildren();
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    const auto root = entity();
    Ref<Probe> parent = makeRef<Probe>("parent", &log);
    Ref<Probe> leaf = makeRef<Probe>("leaf", &log);
    const auto sibling = makeRef<Probe>("sibling", &log);
    attached(root, parent);
    attached(root, sibling);
    attached(parent, leaf);
    leaf->setFireTime(0);
    // Plain pointers let the change reach the nodes without owning them; a counted reference in
    // the leaf's own callback would keep it alive and hide a lifetime error.
    BBHGameEntity* rootNode = root.get();
    BBHGameEntity* parentNode = parent.get();
    BBHGameEntity* leafNode = leaf.get();
    leaf->onTrigger = [&] { c.atLeafTrigger(*rootNode, *parentNode, *leafNode); };
    // Weak links tell afterwards whether a node was destroyed without keeping it alive themselves.
    const Weak<Probe> parentLink(parent), leafLink(leaf);
    // From here only the tree holds them.
    parent = nullptr;
    leaf = nullptr;

    // Time 0 reaches the leaf's fire time of 0, so the change runs in the middle of the nested
    // walks.
    root->updateWithTimeDeltaTime(0, 0);
    // The walk went on in its order; what the change let go of went when the walk was over.
    EXPECT_EQ(log, (std::vector<std::string>{"update parent", "update leaf", "trigger leaf attached", "update sibling"}));
    // The leaf goes in every case, either removed directly or along with its parent.
    EXPECT_FALSE(leafLink.lock());
    const Ref<Probe> kept = parentLink.lock();
    EXPECT_EQ(kept != nullptr, c.parentKept);
    if (kept) {
      EXPECT_TRUE(kept->children().empty());
      EXPECT_EQ(root->children(), (std::vector<Ref<BBHGameEntity>>{kept, sibling}));
    } else if (c.newcomer) {
      ASSERT_EQ(root->children().size(), 1u);
      // The newcomer must be properly linked, not just listed, although its attach was put off to
      // the end of the walk.
      EXPECT_EQ(root->children()[0]->parent(), root);
    } else {
      EXPECT_EQ(root->children(), (std::vector<Ref<BBHGameEntity>>{sibling}));
    }
  }
}

TEST(BBHGameEntity, AnEntityThatRemovesItselfAtItsTriggerFinishesItsUpdate) {
  std::vector<std::string> log;
  const auto root = entity();
  Ref<Probe> timed = makeRef<Probe>("timed", &log);
  attached(root, timed);
  timed->setFireTime(1);
  // Later than the update below, so the removal seen here comes from the trigger and not from the
  // end of the window.
  timed->setRemovalTime(5);
  BBHGameEntity* rootNode = root.get();
  BBHGameEntity* timedNode = timed.get();
  timed->onTrigger = [&] {
    timedNode->removeFromParent();
    // The root is walking, so this cull waits. Done at once, it could drop the list's reference to
    // the node whose trigger is running.
    rootNode->cullDeadChildren();
  };
  const Weak<Probe> link(timed);
  timed = nullptr;
  // After the trigger the update still writes the fire time and reads the removal time, so the
  // node has to outlive its own removal.
  root->updateWithTimeDeltaTime(1, 0.1);
  EXPECT_FALSE(link.lock());
  EXPECT_TRUE(root->children().empty());
}

TEST(BBHGameEntity, AnAncestorIsNeverAttachedBelowItself) {
  const auto root = entity();
  const auto child = attached(root, entity());
  // Root is the child's parent, and the next line adds the child to itself; either one would close
  // a loop that updates could follow without end.
  child->addChild(root);
  child->addChild(child);
  child->updateWithTimeDeltaTime(0, 0);
  EXPECT_TRUE(child->children().empty());
  // The refused addition must not have cut the existing link between the two.
  EXPECT_EQ(child->parent(), root);
}

TEST(BBHGameEntity, ReleasedParentLetsItsChildrenGo) {
  const auto child = entity();
  {
    const auto parent = entity();
    attached(parent, child);
  }
  // The child outlives its parent here. Since parent_ is a plain pointer, it would dangle if the
  // destructor did not clear it.
  EXPECT_FALSE(child->parent());
}

TEST(BBHGameEntity, GameControllerComesFromTheParentChain) {
  const auto controller = makeRef<NSObject>();
  const auto root = makeRef<BBHGameEntity>(controller);
  const auto child = attached(root, makeRef<BBHGameEntity>());
  EXPECT_EQ(child->gameController(), controller);  // handed over at attach
  const auto grandchild = makeRef<BBHGameEntity>();
  attached(child, grandchild);
  // Clears the links that attaching handed down, so the next lookup has to climb past the child to
  // the root.
  child->setGameController(nullptr);
  grandchild->setGameController(nullptr);
  EXPECT_EQ(grandchild->gameController(), controller);  // found up the chain, then kept
  root->setGameController(nullptr);
  // The grandchild stored the link during the lookup above, so clearing the root's no longer
  // affects it.
  EXPECT_EQ(grandchild->gameController(), controller);
}

TEST(BBHGameEntity, CountsLiveEntitiesByClass) {
  // Other entities may be alive already, so the test compares differences and not absolute counts.
  const auto before = BBHGameEntity::entityInstanceCounts();
  const id sceneClass(BBHScene::staticClass());
  // The vector keeps both scenes alive until the second count is taken.
  const auto scenes = std::vector<Ref<BBHScene>>{makeRef<BBHScene>(), makeRef<BBHScene>()};
  const auto during = BBHGameEntity::entityInstanceCounts();
  EXPECT_EQ(during->countForObject(sceneClass), before->countForObject(sceneClass) + 2);
  // A scene is counted under its own class and not under the base class too, so this count stays
  // the same.
  EXPECT_EQ(during->countForObject(id(BBHGameEntity::staticClass())),
            before->countForObject(id(BBHGameEntity::staticClass())));
}

struct PathCase {
  const char* path;
  const char* found;  // name of the entity found, or null
};

TEST(BBHGameEntity, ChildAtPathFollowsNames) {
  const auto root = entity();
  const auto game = attached(root, named("Game"));
  attached(game, named("Score"));
  attached(attached(game, named("Columns")), named("Paths"));
  // A root child named "" makes the empty path findable. It also makes "/Game" a real search: the
  // first part finds this child, which has no child "Game".
  attached(root, named(""));
  // Added without an attach, so a lookup must not see it.
  game->addChild(named("Pending"));
  const PathCase cases[] = {
      {"Game", "Game"},
      {"Game/Score", "Score"},
      {"Game/Columns/Paths", "Paths"},
      {"Game/Nothing", nullptr},
      {"Nothing/Score", nullptr},
      {"Game/Pending", nullptr},  // not attached yet
      {"Game/", nullptr},
      {"/Game", nullptr},
      {"Game//Score", nullptr},
      {"", ""},  // a child named with the empty string
  };
  // The string overload passes each path on unchanged, so empty parts count as names: "Game/" and
  // "Game//Score" fail because Game has no child named "".
  for (const auto& c : cases) {
    const auto found = root->childAtPath(NSString::stringWithUTF8String(c.path));
    if (c.found) {
      ASSERT_TRUE(found) << c.path;
      EXPECT_EQ(found->name()->utf8(), c.found) << c.path;
    } else {
      EXPECT_FALSE(found) << c.path;
    }
  }
}

TEST(BBHGameEntity, CurrentSceneIsTheNearestSceneUpTheTree) {
  const auto scene = makeRef<BBHScene>(nullptr);
  const auto inner = attached(attached(scene, entity()), entity());
  EXPECT_EQ(inner->currentScene(), scene);
  // The search starts at the receiver, so a scene is its own current scene.
  EXPECT_EQ(scene->currentScene(), scene);
  EXPECT_FALSE(entity()->currentScene());
  // There is no layer above the node, so the climb runs past the root and ends with nil.
  EXPECT_FALSE(inner->currentLayer());
}

TEST(BBHGameEntity, ScriptsReachItsMembersByName) {
  const auto node = entity();
  // A sample of getters, setters and methods. The colons are part of a selector, so a name
  // registered without its colon would fail here.
  for (const char* selector :
       {"pos", "setPos:", "rotation", "setRotationAccel:", "scaleAcceleration", "setColor:", "alphaVel",
        "setMinimumFrameRate:", "setFireTime:", "setVisible:", "name", "setGameController:", "parent", "children",
        "currentLayer", "currentScene", "addChild:", "addChildren:", "removeFromParent", "removeAllChildren",
        "childNamed:", "childAtPath:", "addAnimator:", "removeAllAnimators", "updateWithTime:deltaTime:",
        "updateTransformsWithDeltaTime:", "drawWithRenderer:", "applyTransform", "unapplyTransform", "trigger"}) {
    EXPECT_TRUE(node->respondsToSelector(Selector(selector))) << selector;
  }
  EXPECT_FALSE(node->respondsToSelector(Selector("spawnTime")));  // settings alone set it
  // Writing by key must end in the same fields as the typed setters, with the number object turned
  // into a float.
  node->setValueForKey(NSNumber::numberWithDouble(0.25), "alpha");
  EXPECT_EQ(node->alpha(), 0.25f);
  node->setValueForKey(NSString::stringWithUTF8String("Score"), "name");
  EXPECT_EQ(node->name()->utf8(), "Score");
  const auto child = attached(node, entity());
  const auto children = castRef<NSArray>(node->valueForKey("children"));
  ASSERT_TRUE(children);
  // Compares identity: the array holds the child itself, not a copy.
  EXPECT_EQ(children->objectAtIndex(0), id(child));
}

class BBHGameEntityDrawing : public RendererFixture {
 protected:
  void draw(const Ref<BBHGameEntity>& root, double frameTime) {
    // The frame time is what drawWithRenderer compares with the spawn and removal times; no update
    // runs here, so nothing is attached or removed by time.
    renderer->setFrameTime(frameTime);
    renderer->beginFrame();
    glMatrixMode(GL_MODELVIEW);
    // Starts each draw from the identity matrix, which the matrix test needs for its expected
    // values.
    glLoadIdentity();
    root->drawWithRenderer(renderer.get());
    renderer->endFrame();
  }
  std::vector<std::string> events;
};

TEST_F(BBHGameEntityDrawing, DrawsInsideTheWindowOfSongTime) {
  const auto root = entity();
  const auto node = attached(root, makeRef<Probe>(
                                       "node", &events,
                                       NSDictionary::dictionaryWithEntries({{"spawnTime", 1}, {"removalTime", 2}})));
  attached(node, makeRef<Probe>("child", &events));
  // The times lie before the window, on its two edges and after it. Four frames log the node four
  // times and the child twice, at 1 and 2.
  for (double time : {0.5, 1.0, 2.0, 2.5}) draw(root, time);
  // Each frame the node is asked; it draws its children only from spawn to removal inclusive.
  EXPECT_EQ(events, (std::vector<std::string>{"draw node", "draw node", "draw child", "draw node", "draw child",
                                              "draw node"}));
  events.clear();
  node->setVisible(false);
  // 1.5 is well inside the window, so it is visibility alone that stops the child.
  draw(root, 1.5);
  EXPECT_EQ(events, (std::vector<std::string>{"draw node"}));
}

TEST_F(BBHGameEntityDrawing, ChildAddedDuringAnUpdateIsDrawnOnlyAfterTheNextUpdate) {
  const auto root = entity();
  const auto parent = makeRef<Probe>("parent", &events);
  attached(root, parent);
  parent->setFireTime(0);
  // The trigger runs after the parent has attached its waiting children, so the new one misses
  // this update.
  parent->onTrigger = [&] { parent->addChild(makeRef<Probe>("late", &events)); };
  root->updateWithTimeDeltaTime(0, 0);
  events.clear();
  // Drawing does not attach waiting children, so the late one is absent until the update below.
  draw(root, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"draw parent"}));
  root->updateWithTimeDeltaTime(1.0 / 30, 1.0 / 30);
  events.clear();
  draw(root, 1.0 / 30);
  EXPECT_EQ(events, (std::vector<std::string>{"draw parent", "draw late"}));
}

TEST_F(BBHGameEntityDrawing, ChildThatLeavesWhileDrawnIsDrawnToTheEnd) {
  const auto root = entity();
  Ref<Probe> first = makeRef<Probe>("first", &events);
  attached(root, first);
  attached(root, makeRef<Probe>("second", &events));
  BBHGameEntity* rootNode = root.get();
  BBHGameEntity* firstNode = first.get();
  first->onTrigger = [&] {
    firstNode->removeFromParent();
    rootNode->cullDeadChildren();
  };
  const Weak<Probe> link(first);
  first = nullptr;
  // Drawn by a subclass that triggers inside its draw: the walk holds it to the end.
  class Trigger : public BBHGameEntity {
   public:
    explicit Trigger(Weak<Probe> probe) : BBHGameEntity(nullptr), probe_(std::move(probe)) {}
    // Drawing this node fires the probe above it, so the probe leaves the tree in the middle of
    // its own draw.
    void drawWithRenderer(BBHRenderer*) override {
      if (const Ref<Probe> probe = probe_.lock()) probe->trigger();
    }

   private:
    // Weak, because the probe owns this node as a child; a counted reference back would form a
    // ring that is never released.
    Weak<Probe> probe_;
  };
  attached(link.lock(), makeRef<Trigger>(link));
  draw(root, 0);
  // The root's walk goes on to the second child, although the first asked to be culled while the
  // walk stood on it.
  EXPECT_EQ(events, (std::vector<std::string>{"draw first", "trigger first attached", "draw second"}));
  EXPECT_FALSE(link.lock());
  ASSERT_EQ(root->children().size(), 1u);
}

// Reads the model-view matrix while it draws.
class MatrixProbe : public BBHGameEntity {
 public:
  MatrixProbe() : BBHGameEntity(nullptr) {}
  // Runs inside the transforms of both its parent and itself. Its own has position 0, no rotation
  // and scale 1, so the matrix read is the parent's.
  void drawWithRenderer(BBHRenderer*) override { glGetFloatv(GL_MODELVIEW_MATRIX, matrix.data()); }
  std::array<float, 16> matrix{};
};

TEST_F(BBHGameEntityDrawing, ChildrenDrawInsideTheirTransform) {
  const auto root = entity();
  const auto moved = attached(root, entity());
  // The root's own transform is not pushed when it is drawn directly, so this node's values alone
  // make up the expected matrix.
  moved->setPos({10, 20, 0});
  moved->setRotation({0, 0, 90});
  moved->setScale({2, 3, 1});
  const auto probe = makeRef<MatrixProbe>();
  attached(moved, probe);
  draw(root, 0);
  // translate(10, 20) · rotateZ(90°) · scale(2, 3, 1), column-major.
  const std::array<float, 16> expected{0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
  // A tolerance is needed because the cosine of 90 degrees does not come out as exactly 0 in
  // floating point.
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(probe->matrix[i], expected[i], 1e-5) << i;
  // Every push was popped.
  std::array<float, 16> after{};
  glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
  // Exact equality is right here: popping restores the saved identity matrix instead of computing
  // an inverse.
  EXPECT_EQ(after, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

}  // namespace
