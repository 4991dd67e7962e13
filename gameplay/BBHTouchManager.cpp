#include "gameplay/BBHTouchManager.h"


#include "platform/runtime/ClassBuilder.h"

namespace {
Ref<BBHTouchManager>& sharedSlot() {
  static Ref<BBHTouchManager> manager;  // main thread only
  return manager;
}
}  // namespace

Ref<BBHTouchManager> BBHTouchManager::touchCenter() {
  if (!sharedSlot()) sharedSlot() = makeRef<BBHTouchManager>();
  return sharedSlot();
}

void BBHTouchManager::resetTouchCenter() { sharedSlot() = nullptr; }

void BBHTouchManager::receiveNewTouch(BBHTouch* touch) {
  if (touch) touches_.emplace_back(touch);
}

void BBHTouchManager::touchMoved(BBHTouch* touch) {
  if (!touch) return;
  for (const Ref<BBHTouch>& live : touches_) {
    if (!(vec2_distance(live->pos(), touch->lastPos()) < kMoveMatchRadius)) continue;
    live->setTimeLastModified(touch->timeLastModified());
    live->setLastPos(live->pos());
    live->setPos(touch->pos());
    live->setTapCount(touch->tapCount());
    return;
  }
}

// A finger inside two players' rectangles has a live touch for each: its lift ends them all, in
// list order, or the later ones would stay live, and their notes held, for good.
void BBHTouchManager::touchEnded(BBHTouch* touch) {
  if (!touch) return;
  std::vector<Ref<BBHTouch>> ended;
  for (const Ref<BBHTouch>& live : touches_) {
    if (live->hasSameSystemTouchAs(*touch)) ended.push_back(live);
  }
  for (const Ref<BBHTouch>& live : ended) {
    const id owner = live->lockedObject();
    if (auto* touchOwner = dynamic_cast<BBHTouchOwner*>(owner.get())) touchOwner->touchEnded(live.get());
    // The owner may have changed the list meanwhile.
    std::erase(touches_, live);
  }
}

Ref<BBHTouch> BBHTouchManager::touchInRadiusFromPos(float radius, vec3_s position) const {
  for (const Ref<BBHTouch>& live : touches_) {
    if (vec2_distance_to_vec3(live->pos(), position) < radius) return live;
  }
  return nullptr;
}

BOPBOP_REGISTER(BBHTouchManager) {
  using M = BBHTouchManager;
  cls.classMethod<&M::touchCenter>("touchCenter");
  cls.method<&M::receiveNewTouch>("receiveNewTouch:");
  cls.method<&M::touchMoved>("touchMoved:");
  cls.method<&M::touchEnded>("touchEnded:");
  cls.method<&M::touchInRadiusFromPos>("touchInRadius:fromPos:");
}
