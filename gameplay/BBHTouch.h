#pragma once
// One finger's touch in the game: where it is and was, its taps, when it began and last moved in
// song time, the platform touch that identifies the finger, and the object (a note) that has
// taken it and hears when the finger lifts. Travels through keyed archives.

#include <cstdint>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/runtime/NSObject.h"
#include "platform/ui/UITouch.h"
#include "scene/gr_types.h"

class BBHTouch;

// The one operation of an object that takes touches.
class BBHTouchOwner {
 public:
  virtual ~BBHTouchOwner() = default;
  virtual void touchEnded(BBHTouch* touch) = 0;
};

class BBHTouch : public NSObject, public NSCoding {
  BOPBOP_CLASS(BBHTouch, NSObject)

  BBHTouch() = default;
  BBHTouch(vec2_s pos, double timeStarted) : BBHTouch(pos, pos, 1, timeStarted, nullptr) {}
  BBHTouch(vec2_s pos, vec2_s lastPos, int32_t tapCount, double timeStarted, UITouch* systemTouch)
      : pos_(pos), lastPos_(lastPos), tapCount_(tapCount), timeStarted_(timeStarted),
        timeLastModified_(timeStarted), systemTouch_(systemTouch) {}
  static Ref<BBHTouch> touchWithPosLastPosTapsTimeStartedSystemTouch(vec2_s pos, vec2_s lastPos, int32_t taps,
                                                                     double timeStarted, UITouch* systemTouch);

  vec2_s pos() const noexcept { return pos_; }
  void setPos(vec2_s pos) noexcept { pos_ = pos; }
  vec2_s lastPos() const noexcept { return lastPos_; }
  void setLastPos(vec2_s lastPos) noexcept { lastPos_ = lastPos; }
  int32_t tapCount() const noexcept { return tapCount_; }
  void setTapCount(int32_t tapCount) noexcept { tapCount_ = tapCount; }
  double timeStarted() const noexcept { return timeStarted_; }
  double timeLastModified() const noexcept { return timeLastModified_; }
  void setTimeLastModified(double time) noexcept { timeLastModified_ = time; }
  // Weak: the platform's finger; nil once the platform let it go.
  Ref<UITouch> systemTouch() const { return systemTouch_.lock(); }
  // Both stand for the same finger (a touch with no finger matches none).
  bool hasSameSystemTouchAs(const BBHTouch& other) const;

  // Keeps the new owner (an object that is a BBHTouchOwner) and lets the previous one go.
  void lockToObject(const id& owner) { lockedObject_ = owner; }
  const id& lockedObject() const noexcept { return lockedObject_; }
  bool isLocked() const noexcept { return bool(lockedObject_); }

  void encodeWithCoder(NSCoder* coder) const override;
  // Refuses positions that are not two 32-bit floats.
  bool initWithCoder(NSCoder* coder) override;
  std::string description() const override;

 private:
  vec2_s pos_{};
  vec2_s lastPos_{};
  int32_t tapCount_ = 0;
  double timeStarted_ = 0;
  double timeLastModified_ = 0;
  Weak<UITouch> systemTouch_;
  // A decoded touch stands for a finger of its own, which nothing else holds.
  Ref<UITouch> decodedSystemTouch_;
  id lockedObject_;
};
