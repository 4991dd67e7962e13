#pragma once
// The view the game is drawn into. So far it answers what its controller and its game ask of it:
// loading and unloading the game's resources, the frame rate, the delegate that shows the game
// controls, the pause area, the players whose touches it routes, and each frame's update, drawing,
// shake and bonus-mode strength.

#include "platform/foundation/NSArray.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIView.h"
#include "scene/gr_types.h"

class BBHGameView;
class BBHGamePlayer;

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

  // The area whose touch asks for the game controls.
  CGRect gameControlsRect() const noexcept { return gameControlsRect_; }
  virtual void setGameControlsRect(CGRect rect) { gameControlsRect_ = rect; }
  // A player whose touch rectangle takes touches.
  virtual void addPlayer(BBHGamePlayer*) {}

  // ---- each frame ----
  virtual void updateViewForTimeDeltaTime(double, double) {}
  virtual void renderViewWithEntities(const Ref<NSArray>&) {}
  virtual void shakeWithForce(vec3_s) {}
  virtual void setHavocModePercentage(float) {}

 private:
  Weak<NSObject> delegate_;
  CGRect gameControlsRect_{};
};
