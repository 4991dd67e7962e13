/*
 * Stores each frame's time, smoothed rate and camera offset, draws from that stored state, and
 * turns platform touches into game touches. initWithFrame has to succeed first, since drawing,
 * layout and the havoc attribute do nothing without the renderer it makes. A frame takes two
 * calls: updateViewForTimeDeltaTime advances the clock and the shake, then renderViewWithEntities
 * preloads waiting shaders, moves the camera and lets the entities draw. The same stored time
 * stamps the touches, which go to the pause delegate or to players and the touch manager. A weak
 * slot holds the newest view for callers that have no instance.
 */
#include "gameplay/BBHGameView.h"

#include <GLES/gl.h>

#include <cmath>

#include "gameplay/BBHTouchManager.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIEvent.h"

namespace {

constexpr const char* kHavocModePercentageKey = "havocModePercentage";
// The weight the estimate gives each new frame: a time constant of about 330 frames.
constexpr double kFrameRateKeep = 0.997;
// Together with the weight above it sums to 1, so a steady rate leaves the estimate where it is.
constexpr double kFrameRateTake = 0.003;
constexpr double kShakeThreshold = 0.01;
constexpr double kShakeDamping = 0.9;
// Multiplies the time inside std::sin, so it acts as radians per second: about 6.4 full
// back-and-forth swings each second.
constexpr double kShakeSwingsPerSecond = 40;

Weak<BBHGameView>& sharedSlot() {
  static Weak<BBHGameView> view;  // main thread only
  return view;
}

vec2_s vec2Of(CGPoint point) { return {point.x, point.y}; }

// Each platform touch of the set, in the set's order.
template <class Action>
void forEachTouch(NSSet* touches, Action action) {
  if (!touches) return;
  for (const id& object : *touches) {
    if (auto* touch = dynamic_cast<UITouch*>(object.get())) action(*touch);
  }
}

}  // namespace

// ---- making ----

BBHGameView::~BBHGameView() {
  // A newer view may have taken the slot, so it is emptied only when it still names this one.
  if (sharedSlot().lock().get() == this) sharedSlot() = nullptr;
}

bool BBHGameView::initWithFrame(CGRect frame) {
  setFrame(frame);
  setOpaque(true);
  CAEAGLLayer& layer = glLayer();
  // Without retained backing the surface need not keep its pixels once presented, so each frame
  // has to be drawn whole.
  layer.setDrawableProperties(NSDictionary::dictionaryWithEntries(
      {{kEAGLDrawablePropertyRetainedBacking, false}, {kEAGLDrawablePropertyColorFormat, kEAGLColorFormatRGBA8}}));
  const Ref<GLContext> context = layer.createContext();
  if (!context || !GLContext::setCurrentContext(context.get())) {
    NSLog("%s", "Could not set current context!");
    // Leaves before the renderer is made and before the shared slot is written, so a failed view
    // never becomes the shared one.
    return false;
  }
  renderer_ = makeRef<BBHRenderer>(context, layer.drawable());
  renderer_->setAttributeForKey(NSNumber::numberWithFloat(0.0f), kHavocModePercentageKey);
  players_.clear();
  cameraPos_ = {0, 0, 0};
  framerate_ = kStartingFrameRate;
  setMultipleTouchEnabled(true);
  sharedSlot() = Weak<BBHGameView>(this);
  return true;
}

Ref<BBHGameView> BBHGameView::sharedInstance() { return sharedSlot().lock(); }

void BBHGameView::addPlayer(BBHGamePlayer* player) {
  if (player) players_.emplace_back(player);
}

// ---- each frame ----

void BBHGameView::updateViewForTimeDeltaTime(double time, double deltaTime) {
  frameTime_ = time;
  lastDeltaTime_ = deltaTime;
  // A zero delta feeds the current estimate back in, which avoids the division and leaves the rate
  // unchanged.
  const double instantaneous = deltaTime > 0 ? 1.0 / deltaTime : double(framerate_);
  // The kept part is rounded to float before the new share is added; the test repeats these
  // roundings and compares exactly. One frame at 60 from an estimate of 20 gives 19.94 + 0.18 =
  // 20.12.
  framerate_ = float(double(float(framerate_ * kFrameRateKeep)) + instantaneous * kFrameRateTake);
  setUserInteractionEnabled(time >= kFirstTouchTime);
  if (shakeFactor_.x > kShakeThreshold || shakeFactor_.y > kShakeThreshold || shakeFactor_.z > kShakeThreshold) {
    // Damped before it is used, so a force of 5 moves the camera by 4.5 at most.
    shakeFactor_ = {float(shakeFactor_.x * kShakeDamping), float(shakeFactor_.y * kShakeDamping),
                    float(shakeFactor_.z * kShakeDamping)};
    const float swing = float(std::sin(kShakeSwingsPerSecond * time));
    cameraPos_ = {shakeFactor_.x * swing, shakeFactor_.y * swing, shakeFactor_.z * swing};
  } else if (cameraPos_.x != 0) {
    // Below the threshold both snap to exact zero, so the camera does not stay slightly off
    // centre.
    shakeFactor_ = cameraPos_ = {0, 0, 0};
  }
}

void BBHGameView::renderViewWithEntities(const Ref<NSArray>& entities) {
  if (!renderer_) return;
  renderer_->setFrameTime(frameTime_);
  // Comes before beginFrame because preloading opens and flushes a pass of its own.
  preloadShaders();
  renderer_->beginFrame();
  // Only into our own context: a frame the renderer refused leaves another one current.
  if (GLContext::currentContext() == renderer_->context().get()) glTranslatef(cameraPos_.x, cameraPos_.y, cameraPos_.z);
  if (entities) {
    for (const id& object : *entities) {
      if (auto* entity = dynamic_cast<BBHGameEntity*>(object.get())) entity->drawWithRenderer(renderer_.get());
    }
  }
  renderer_->endFrame();
}

// Adds to what is left of an earlier shake: 4.5 remaining plus a new 5 makes 9.5. The camera
// itself moves at the next update.
void BBHGameView::shakeWithForce(vec3_s force) {
  shakeFactor_ = {shakeFactor_.x + force.x, shakeFactor_.y + force.y, shakeFactor_.z + force.z};
}

void BBHGameView::setHavocModePercentage(float percentage) {
  if (renderer_) renderer_->setAttributeForKey(NSNumber::numberWithFloat(percentage), kHavocModePercentageKey);
}

void BBHGameView::layoutSubviews() {
  if (!renderer_) return;
  glLayer().drawable();  // sized from the bounds now
  renderer_->recreateFramebuffer();
  renderViewWithEntities(nullptr);
}

// ---- preloading shaders ----

void BBHGameView::prerenderShader(const Ref<BBHShader>& shader) {
  // Put at the front, so the newest shader is drawn first.
  if (shouldPreloadTextures_ && shader) shadersToPreload_.insert(shadersToPreload_.begin(), shader);
}

void BBHGameView::classPrerenderShader(const Ref<BBHShader>& shader) {
  if (const Ref<BBHGameView> view = sharedInstance()) view->prerenderShader(shader);
}

// Shaders waiting to be preloaded, then every resident one, each on the tiny quad and drawn over
// by the frame that follows, so their textures are loaded before the game shows them.
void BBHGameView::preloadShaders() {
  const Ref<NSMutableSet>& resident = BBHShader::residentSet();
  const bool hasResident = resident && resident->count() > 0;
  if (shadersToPreload_.empty() && !hasResident) return;
  // Made on first need and reused by every later preload.
  if (!residentQuad_) residentQuad_ = BBHQuad::quadWithSizePosition(kResidentQuadSize, kResidentQuadPosition);
  renderer_->beginFrameWithClearingScreen(false);
  for (const Ref<BBHShader>& shader : shadersToPreload_) renderer_->submitMeshShader(residentQuad_.get(), shader.get());
  if (hasResident) {
    for (const id& object : *resident) {
      renderer_->submitMeshShader(residentQuad_.get(), dynamic_cast<BBHShader*>(object.get()));
    }
  }
  renderer_->flush();
  // Cleared only after the flush, so the list's references keep the shaders alive until they are
  // drawn. Resident shaders stay in their set and are drawn again next frame.
  shadersToPreload_.clear();
}

// ---- touches ----

Ref<BBHTouch> BBHGameView::touchFor(UITouch& systemTouch, CGPoint at, CGPoint previous) const {
  // The touch is dated to the start of the latest frame step: at time 1.0 with a delta of 0.25 it
  // gets 0.75.
  return BBHTouch::touchWithPosLastPosTapsTimeStartedSystemTouch(
      vec2Of(at), vec2Of(previous), int32_t(systemTouch.tapCount()), frameTime_ - lastDeltaTime_, &systemTouch);
}

void BBHGameView::touchBegan(UITouch& systemTouch) {
  const CGPoint at = systemTouch.locationInView(this);
  if (CGRectContainsPoint(gameControlsRect_, at)) {
    const id target = delegate_.lock();
    if (auto* delegate = dynamic_cast<BBHGameViewDelegate*>(target.get())) delegate->displayGameControlsOnBehalfOfGameView(this);
    return;  // the pause area's touch is no player's
  }
  const Ref<BBHTouchManager> manager = BBHTouchManager::touchCenter();
  // A copy: a player may change the list while it takes its touch.
  const std::vector<Ref<BBHGamePlayer>> players = players_;
  for (const Ref<BBHGamePlayer>& player : players) {
    if (!CGRectContainsPoint(player->touchRect(), at)) continue;
    // Each player whose rectangle holds the point gets a separate touch object. The point is also
    // passed as the previous one, so a new touch shows no movement.
    const Ref<BBHTouch> touch = touchFor(systemTouch, at, at);
    // The manager comes first, so the touch is already registered when the player reacts to it.
    manager->receiveNewTouch(touch.get());
    player->receiveNewTouch(touch.get());
  }
}

void BBHGameView::touchesBeganWithEvent(NSSet* touches, UIEvent*) {
  // Keeps the view alive while the delegate or a player runs code that might release it.
  const Ref<BBHGameView> self(this);
  forEachTouch(touches, [this](UITouch& touch) { touchBegan(touch); });
}

void BBHGameView::touchesMovedWithEvent(NSSet* touches, UIEvent*) {
  const Ref<BBHTouchManager> manager = BBHTouchManager::touchCenter();
  forEachTouch(touches, [&](UITouch& touch) {
    manager->touchMoved(touchFor(touch, touch.locationInView(this), touch.previousLocationInView(this)).get());
  });
}

void BBHGameView::touchesEndedWithEvent(NSSet* touches, UIEvent*) {
  const Ref<BBHTouchManager> manager = BBHTouchManager::touchCenter();
  forEachTouch(touches, [&](UITouch& touch) {
    manager->touchEnded(touchFor(touch, touch.locationInView(this), touch.previousLocationInView(this)).get());
  });
}

// A cancelled finger (the window lost the focus, the finger left it) ends like a lifted one, so
// no note keeps holding it.
void BBHGameView::touchesCancelledWithEvent(NSSet* touches, UIEvent* event) { touchesEndedWithEvent(touches, event); }

BOPBOP_REGISTER(BBHGameView) {
  using V = BBHGameView;
  // Assign storage matches the weak member: the view does not own its delegate.
  cls.property<&V::delegate, &V::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.property<&V::shouldPreloadTextures, &V::setShouldPreloadTextures>("shouldPreloadTextures");
  cls.method<&V::loadResources>("loadResources");
  cls.method<&V::unloadResources>("unloadResources");
  cls.method<&V::framesPerSecond>("framesPerSecond");
  cls.method<&V::shakeWithForce>("shakeWithForce:");
  cls.method<&V::setHavocModePercentage>("setHavocModePercentage:");
  cls.method<&V::prerenderShader>("prerenderShader:");
  cls.classMethod<&V::classPrerenderShader>("prerenderShader:");
}
