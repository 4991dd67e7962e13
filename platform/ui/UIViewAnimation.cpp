// View animations: the block between beginAnimations:context: and commitAnimations, and the
// ends of animations.
//
// Inside a block every animatable change of a view sets its model value at once and is recorded;
// the commit turns the records into layer animations starting after the delay, which the
// compositor shows along the curve on the run loop's clock. The did-stop message goes out once,
// from a run-loop timer at begin + delay + duration, never inside commitAnimations (even when
// nothing changed); finished is NO when a later animation took one of the properties. The
// delegate is weak: one that has gone is not told.

#include <optional>
#include <variant>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/runtime/Class.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/UIDisplayPass.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimationStop.h"

namespace {

constexpr NSTimeInterval kDefaultDuration = 0.2;

struct Block {
  id animationID;
  void* context = nullptr;
  NSTimeInterval duration = kDefaultDuration;
  NSTimeInterval delay = 0;
  UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
  Weak<NSObject> delegate;
  std::optional<Selector> didStop;
  std::vector<std::pair<Ref<CALayer>, LayerAnimation>> changes;
};

struct Blocks {
  std::vector<Block> open;
  bool enabled = true;
};

Blocks& blocks() {
  static Blocks state;  // main thread only
  return state;
}

using Argument = std::variant<NSObject*, bool, void*>;

// Sends the selector with as many of the arguments as its method takes, each as its type code
// asks (an object, a boolean, a pointer); a target without the method is skipped.
void sendStopMessage(NSObject* target, Selector selector, const std::vector<Argument>& arguments) {
  const Method* method = target->objectClass()->instanceMethod(selector);
  if (!method || method->argumentTypes.size() > arguments.size()) return;
  std::vector<NSObject*> objects(arguments.size());
  std::vector<signed char> flags(arguments.size());
  std::vector<void*> pointers(arguments.size());
  std::vector<void*> slots;
  for (size_t i = 0; i < method->argumentTypes.size(); ++i) {
    const char code = method->argumentTypes[i].empty() ? '?' : method->argumentTypes[i][0];
    if (code == '@') {
      const auto* object = std::get_if<NSObject*>(&arguments[i]);
      objects[i] = object ? *object : nullptr;
      slots.push_back(&objects[i]);
    } else if (code == 'B' || code == 'c') {
      const auto* flag = std::get_if<bool>(&arguments[i]);
      flags[i] = flag && *flag;
      slots.push_back(&flags[i]);
    } else if (code == '^') {
      const auto* pointer = std::get_if<void*>(&arguments[i]);
      pointers[i] = pointer ? *pointer : nullptr;
      slots.push_back(&pointers[i]);
    } else {
      return;  // not a stop message this layer knows how to send
    }
  }
  method->invoke(target, slots.data(), nullptr);
}

void scheduleAfter(NSTimeInterval delay, std::function<void()> action) {
  auto timer = NSTimer::timerWithTimeIntervalRepeatsBlock(delay, false, [action](NSTimer*) { action(); });
  NSRunLoop::mainRunLoop()->addTimerForMode(timer, NSRunLoopCommonModes);
}

}  // namespace

bool recordAnimatedChange(CALayer* layer, const char* key, const AnimatedValue& from, const AnimatedValue& to) {
  Blocks& state = blocks();
  if (state.open.empty() || !state.enabled) return false;
  LayerAnimation animation;
  animation.key = key;
  animation.from = from;
  animation.to = to;
  state.open.back().changes.emplace_back(Ref<CALayer>(layer), std::move(animation));
  return true;
}

void scheduleExplicitAnimationStop(const Ref<CALayer>& layer, const Ref<CAAnimation>& animation,
                                   const std::shared_ptr<AnimationOwner>& owner, NSTimeInterval duration) {
  scheduleAfter(std::max(0.0, duration), [layer, animation, owner] {
    if (animation->isRemovedOnCompletion()) layer->removeAnimationsOfOwner(owner.get());
    if (const id delegate = animation->delegate()) {
      sendStopMessage(delegate.get(), Selector("animationDidStop:finished:"),
                      {static_cast<NSObject*>(animation.get()), !owner->interrupted});
    }
  });
}

void UIView::beginAnimationsContext(const Ref<NSString>& animationID, void* context) {
  Block block;
  block.animationID = animationID;
  block.context = context;
  blocks().open.push_back(std::move(block));
}

void UIView::setAnimationDuration(NSTimeInterval duration) {
  if (!blocks().open.empty()) blocks().open.back().duration = duration;
}

void UIView::setAnimationDelay(NSTimeInterval delay) {
  if (!blocks().open.empty()) blocks().open.back().delay = delay;
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
  if (!blocks().open.empty()) blocks().open.back().curve = curve;
}

void UIView::setAnimationDelegate(const id& delegate) {
  if (!blocks().open.empty()) blocks().open.back().delegate = delegate;
}

void UIView::setAnimationDidStopSelector(Selector selector) {
  if (!blocks().open.empty()) blocks().open.back().didStop = selector;
}

// Animations start from what is shown now in any case.
void UIView::setAnimationBeginsFromCurrentState(bool) {}

void UIView::setAnimationsEnabled(bool enabled) { blocks().enabled = enabled; }

bool UIView::areAnimationsEnabled() { return blocks().enabled; }

void UIView::commitAnimations() {
  Blocks& state = blocks();
  if (state.open.empty()) return;
  Block block = std::move(state.open.back());
  state.open.pop_back();

  const auto owner = std::make_shared<AnimationOwner>();
  const NSTimeInterval begin = animationNow() + std::max(0.0, block.delay);
  const NSTimeInterval duration = std::max(0.0, block.duration);
  std::vector<Ref<CALayer>> layers;
  for (auto& [layer, animation] : block.changes) {
    animation.begin = begin;
    animation.duration = duration;
    animation.curve = block.curve;
    animation.owner = owner;
    if (duration > 0) layer->addLayerAnimation(std::move(animation));
    layers.push_back(layer);
  }
  scheduleAfter(std::max(0.0, block.delay) + duration,
                [owner, layers = std::move(layers), delegate = block.delegate, didStop = block.didStop,
                 animationID = block.animationID, context = block.context] {
                  for (const Ref<CALayer>& layer : layers) layer->removeAnimationsOfOwner(owner.get());
                  const id target = delegate.lock();
                  if (!target || !didStop) return;
                  const Ref<NSNumber> finished = NSNumber::numberWithBool(!owner->interrupted);
                  sendStopMessage(target.get(), *didStop, {animationID.get(), static_cast<NSObject*>(finished.get()), context});
                });
}
