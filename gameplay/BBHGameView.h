#pragma once
// The view the game is drawn into. So far it answers what its controller asks of it: loading and
// unloading the game's resources, the frame rate, and the delegate that shows the game controls.

#include "platform/ui/UIView.h"

class BBHGameView;

// Told when the player asks for the game controls (the pause menu).
class BBHGameViewDelegate {
 public:
  virtual ~BBHGameViewDelegate() = default;
  virtual void displayGameControlsOnBehalfOfGameView(BBHGameView* gameView) = 0;
};

class BBHGameView : public UIView {
  BOPBOP_CLASS(BBHGameView, UIView)

  BBHGameView() = default;

  virtual void loadResources() {}
  virtual void unloadResources() {}
  // Frames shown per second; 0 before the first frame.
  virtual float framesPerSecond() const { return 0; }

  // Weak: an object that implements BBHGameViewDelegate.
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate) { delegate_ = delegate; }

 private:
  Weak<NSObject> delegate_;
};
