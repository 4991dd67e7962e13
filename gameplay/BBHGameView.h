#pragma once
// The full-screen view a game is drawn in. It owns the OpenGL surface and the renderer, draws a
// frame whenever the game asks, keeps the frame time and a slowly smoothed frame rate (entities
// drop costly effects when it is low), shakes the camera, draws shaders once on a tiny quad so
// their textures load before they are needed, and routes touches: the pause area's to the
// delegate, the others to the players whose touch rectangles hold them and to the shared touch
// manager.
//
//   making · each frame · preloading shaders · touches

#include <vector>

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTouch.h"
#include "platform/foundation/NSArray.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/CAEAGLLayer.h"
#include "platform/ui/UIView.h"
#include "scene/BBHQuad.h"
#include "scene/BBHRenderer.h"
#include "scene/BBHShader.h"
#include "scene/gr_types.h"

class BBHGameView;

// Told when the player asks for the game controls (the pause menu).
class BBHGameViewDelegate {
 public:
  virtual ~BBHGameViewDelegate() = default;
  virtual void displayGameControlsOnBehalfOfGameView(BBHGameView* gameView) = 0;
};

class BBHGameView : public UIView {
  BOPBOP_CLASS(BBHGameView, UIView)

  static constexpr float kStartingFrameRate = 20.0f;
  // Song seconds before which the view takes no touches.
  static constexpr double kFirstTouchTime = 1.0;
  static constexpr vec2_s kResidentQuadSize{5, 5};
  static constexpr vec3_s kResidentQuadPosition{160, 240, 0};

  BBHGameView() : UIView(CGRect{}, makeRef<CAEAGLLayer>()) {}
  ~BBHGameView() override;

  // ---- making ----
  // initWithFrame:. False, logged, when no GL context can be made current: the caller must then
  // let the view go, there is no view.
  virtual bool initWithFrame(CGRect frame);
  virtual void loadResources() { frameTime_ = 0; }
  virtual void unloadResources() {}
  // The view most recently made, while it lives.
  static Ref<BBHGameView> sharedInstance();

  // Weak: an object that implements BBHGameViewDelegate.
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  // The area whose touch asks for the game controls.
  CGRect gameControlsRect() const noexcept { return gameControlsRect_; }
  virtual void setGameControlsRect(CGRect rect) { gameControlsRect_ = rect; }
  // A player whose touch rectangle takes touches, after those added before.
  virtual void addPlayer(BBHGamePlayer* player);
  const std::vector<Ref<BBHGamePlayer>>& players() const noexcept { return players_; }
  const Ref<BBHRenderer>& renderer() const noexcept { return renderer_; }
  CAEAGLLayer& glLayer() const { return static_cast<CAEAGLLayer&>(*layer()); }

  // ---- each frame ----
  virtual void updateViewForTimeDeltaTime(double time, double deltaTime);
  virtual void renderViewWithEntities(const Ref<NSArray>& entities);
  virtual void shakeWithForce(vec3_s force);
  virtual void setHavocModePercentage(float percentage);
  virtual float framesPerSecond() const { return framerate_; }
  double frameTime() const noexcept { return frameTime_; }
  double lastDeltaTime() const noexcept { return lastDeltaTime_; }
  vec3_s cameraPos() const noexcept { return cameraPos_; }
  vec3_s shakeFactor() const noexcept { return shakeFactor_; }
  // The framebuffer follows the bounds; a cleared frame shows until the game draws.
  void layoutSubviews() override;

  // ---- preloading shaders ----
  bool shouldPreloadTextures() const noexcept { return shouldPreloadTextures_; }
  void setShouldPreloadTextures(bool preload) noexcept { shouldPreloadTextures_ = preload; }
  // Drawn once in the next frame, while textures are being preloaded; ignored otherwise.
  void prerenderShader(const Ref<BBHShader>& shader);
  // Every shader registered by name arrives here, for the shared view.
  static void classPrerenderShader(const Ref<BBHShader>& shader);
  const std::vector<Ref<BBHShader>>& shadersToPreload() const noexcept { return shadersToPreload_; }

  // ---- touches ----
  void touchesBeganWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesMovedWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesEndedWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesCancelledWithEvent(NSSet* touches, UIEvent* event) override;

 private:
  void preloadShaders();
  // The game's touch for a platform touch, now where the platform has it.
  Ref<BBHTouch> touchFor(UITouch& systemTouch, CGPoint at, CGPoint previous) const;
  void touchBegan(UITouch& systemTouch);

  Ref<BBHRenderer> renderer_;
  std::vector<Ref<BBHGamePlayer>> players_;
  double frameTime_ = 0;
  double lastDeltaTime_ = 0;
  vec3_s cameraPos_{};
  vec3_s shakeFactor_{};
  Weak<NSObject> delegate_;
  CGRect gameControlsRect_{};
  bool shouldPreloadTextures_ = false;
  std::vector<Ref<BBHShader>> shadersToPreload_;
  float framerate_ = kStartingFrameRate;
  Ref<BBHQuad> residentQuad_;
};
