#pragma once
// The live touches of the game, in the order they came down: a moved finger updates the live
// touch it was near, and a lifted (or cancelled) one leaves the list after telling the object
// that had taken it. One shared instance, made on first use.

#include <vector>

#include "gameplay/BBHTouch.h"
#include "platform/runtime/NSObject.h"
#include "scene/gr_types.h"

class BBHTouchManager : public NSObject {
  BOPBOP_CLASS(BBHTouchManager, NSObject)

  // How near a moved finger's previous position a live touch must lie to follow it.
  static constexpr float kMoveMatchRadius = 10.0f;

  BBHTouchManager() = default;

  static Ref<BBHTouchManager> touchCenter();
  // A fresh one for the next touchCenter (between tests).
  static void resetTouchCenter();

  const std::vector<Ref<BBHTouch>>& touches() const noexcept { return touches_; }

  void receiveNewTouch(BBHTouch* touch);
  // `touch` was made from the moved finger; its lastPos is where the finger was.
  void touchMoved(BBHTouch* touch);
  // `touch` was made from the lifted or cancelled finger; every live touch of that finger ends.
  void touchEnded(BBHTouch* touch);
  // The first live touch closer than `radius` to the position, or nil.
  Ref<BBHTouch> touchInRadiusFromPos(float radius, vec3_s position) const;

 private:
  std::vector<Ref<BBHTouch>> touches_;
};
