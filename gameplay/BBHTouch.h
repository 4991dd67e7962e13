#pragma once
// One finger's touch in the game: where it is and when it began in song time, and the object
// (a note) that has taken it and hears when the finger lifts. The touch manager that keeps the
// live touches, and the rest of the touch, come with the input layer.

#include "platform/runtime/NSObject.h"
#include "scene/gr_types.h"

class BBHTouch;

// The one operation of an object that takes touches.
class BBHTouchOwner {
 public:
  virtual ~BBHTouchOwner() = default;
  virtual void touchEnded(BBHTouch* touch) = 0;
};

class BBHTouch : public NSObject {
  BOPBOP_CLASS(BBHTouch, NSObject)

  BBHTouch() = default;
  BBHTouch(vec2_s pos, double timeStarted) : pos_(pos), timeStarted_(timeStarted) {}

  vec2_s pos() const noexcept { return pos_; }
  void setPos(vec2_s pos) noexcept { pos_ = pos; }
  double timeStarted() const noexcept { return timeStarted_; }
  // Keeps the new owner (an object that is a BBHTouchOwner) and lets the previous one go.
  void lockToObject(const id& owner) { lockedObject_ = owner; }
  const id& lockedObject() const noexcept { return lockedObject_; }
  bool isLocked() const noexcept { return bool(lockedObject_); }

 private:
  vec2_s pos_{};
  double timeStarted_ = 0;
  id lockedObject_;
};
