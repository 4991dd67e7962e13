#pragma once
// What a note tells its player: a hit with its timing error, a miss, and each frame of a held
// hold note.

class BBHTap;

class BBHTapDelegate {
 public:
  virtual ~BBHTapDelegate() = default;
  virtual void tapWasHitWithMargin(BBHTap* tap, float margin) = 0;
  virtual void tapMissed(BBHTap* tap) = 0;
  virtual void tapWasHeldDeltaTime(BBHTap* tap, double deltaTime) = 0;
};
