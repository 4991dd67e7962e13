/*
 * Turns touches into control events and sends these to the registered target and action pairs. One
 * touch is tracked at a time: touchesBegan stores it in touch_, the later handlers ignore other
 * touches, and endTouch clears the tracking state before the closing event goes out. Actions may
 * run any code, even code that cancels the tracking or lets go of the control, so the senders hold
 * a reference to the control while they work. The state is computed from three flags whose setters
 * report real changes only.
 */
#include "platform/ui/UIControl.h"

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIEvent.h"

// ---- state ----

void UIControl::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already false here, so actions for the cancel event find the control disabled.
  if (!enabled && touch_) cancelTrackingWithEvent(nullptr);
  stateDidChange();
}

void UIControl::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

uint32_t UIControl::state() const noexcept {
  // The flags combine: a control both highlighted and selected returns both bits, and the normal
  // state is what remains when no flag applies.
  uint32_t state = UIControlStateNormal;
  if (highlighted_) state |= UIControlStateHighlighted;
  if (!enabled_) state |= UIControlStateDisabled;
  if (selected_) state |= UIControlStateSelected;
  return state;
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
  verticalAlignment_ = alignment;
  setNeedsLayout();
  setNeedsDisplay();
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
  horizontalAlignment_ = alignment;
  setNeedsLayout();
  setNeedsDisplay();
}

// ---- targets and actions ----

void UIControl::addTargetActionForControlEvents(const id& target, Selector action, uint32_t events) {
  if (!action || events == 0) return;
  for (TargetAction& entry : actions_) {
    // The same pair is merged into one entry, so it is not called twice for one event: touch down
    // added first and touch up inside later leave one entry with both bits. hasTarget is compared
    // too, since a target that is gone locks to null just like one never given.
    if (entry.hasTarget == bool(target) && entry.target.lock() == target && entry.action == action) {
      entry.events |= events;
      return;
    }
  }
  // The target is held weakly, so the control does not keep it alive; the bool remembers that
  // there was one.
  actions_.push_back({Weak<NSObject>(target), bool(target), action, events});
}

// A null target or a null action matches any entry, so passing null for both takes the given
// events away from the whole list.
void UIControl::removeTargetActionForControlEvents(const NSObject* target, Selector action, uint32_t events) {
  for (TargetAction& entry : actions_) {
    if (target && entry.target.lock().get() != target) continue;
    if (action && !(entry.action == action)) continue;
    entry.events &= ~events;
  }
  // Entries left without events go after the loop, because erasing inside it would invalidate its
  // iterators.
  std::erase_if(actions_, [](const TargetAction& entry) { return entry.events == 0; });
}

std::vector<id> UIControl::allTargets() const {
  std::vector<id> targets;
  for (const TargetAction& entry : actions_) {
    // Entries without a living target are left out, and a target with several actions is listed
    // once, in the order of adding.
    if (const id target = entry.target.lock(); target && std::find(targets.begin(), targets.end(), target) == targets.end()) {
      targets.push_back(target);
    }
  }
  return targets;
}

uint32_t UIControl::allControlEvents() const {
  uint32_t events = 0;
  for (const TargetAction& entry : actions_) events |= entry.events;
  return events;
}

std::vector<Selector> UIControl::actionsForTargetForControlEvent(const NSObject* target, uint32_t event) const {
  std::vector<Selector> actions;
  for (const TargetAction& entry : actions_) {
    if ((entry.events & event) && entry.target.lock().get() == target) actions.push_back(entry.action);
  }
  return actions;
}

void UIControl::sendActionsForControlEvents(uint32_t events) { sendActionsForControlEventsWithEvent(events, nullptr); }

void UIControl::sendActionsForControlEventsWithEvent(uint32_t events, UIEvent* event) {
  const Ref<UIControl> self(this);  // an action may take the control off the screen
  // Works on a copy, since an action may add or remove entries; such changes take effect with the
  // next send.
  const std::vector<TargetAction> snapshot = actions_;
  for (const TargetAction& entry : snapshot) {
    // An entry that matches several of the events is still called once.
    if (!(entry.events & events)) continue;
    const id target = entry.target.lock();
    // A target that is gone is skipped. Without this check it would look like a null target, and
    // the action would go to the responder chain.
    if (entry.hasTarget && !target) continue;
    sendActionToForEvent(entry.action, target, event);
  }
}

void UIControl::sendActionToForEvent(Selector action, const id& target, UIEvent* event) {
  id receiver = target;
  // A null target means a search: from the first responder, or from this control when there is
  // none, up the chain to the first object that responds to the action. If none does, nothing is
  // sent.
  if (!receiver) {
    Ref<UIResponder> responder = UIResponder::firstResponder();
    if (!responder) responder = Ref<UIResponder>(this);
    while (responder && !responder->respondsToSelector(action)) responder = responder->nextResponder();
    receiver = responder;
  }
  if (!receiver) return;
  // The action gets as much as its selector takes: nothing, the control, or the control and the
  // event, which is null when the send had none.
  switch (action.argumentCount()) {
    case 0: receiver->performSelector(action); break;
    case 1: receiver->performSelectorWithObject(action, id(this)); break;
    default: receiver->performSelectorWithObjectWithObject(action, id(this), id(event)); break;
  }
}

// ---- tracking ----

bool UIControl::beginTrackingWithTouchWithEvent(UITouch*, UIEvent*) { return true; }

bool UIControl::continueTrackingWithTouchWithEvent(UITouch*, UIEvent*) { return true; }

void UIControl::endTrackingWithTouchWithEvent(UITouch*, UIEvent*) {}

void UIControl::cancelTrackingWithEvent(UIEvent* event) {
  if (!touch_) return;
  const Ref<UIControl> self(this);
  // The state is cleared before the event goes out, so an action that cancels again finds no touch
  // and returns at once.
  endTouch();
  sendActionsForControlEventsWithEvent(UIControlEventTouchCancel, event);
}

bool UIControl::isInsideTrackingArea(const UITouch* touch) const {
  const CGPoint point = touch->locationInView(this);
  const CGRect area = bounds();
  // The bounds grow by the margin on each side, edges included, so a finger that slips slightly
  // off still counts as inside.
  return point.x >= area.minX() - kTrackingMargin && point.x <= area.maxX() + kTrackingMargin &&
         point.y >= area.minY() - kTrackingMargin && point.y <= area.maxY() + kTrackingMargin;
}

UITouch* UIControl::trackedTouch(NSSet* touches) const {
  if (!touch_ || !touches) return nullptr;
  for (const id& object : *touches) {
    if (object.get() == touch_.get()) return touch_.get();
  }
  return nullptr;
}

void UIControl::endTouch() {
  touch_ = nullptr;
  tracking_ = false;
  trackingCalls_ = false;
  touchInside_ = false;
  // Comes last, so that stateDidChange finds the tracking fields already cleared.
  setHighlighted(false);
}

void UIControl::touchesBeganWithEvent(NSSet* touches, UIEvent* event) {
  // While one touch is tracked, further fingers are ignored.
  if (!enabled_ || touch_ || !touches || touches->count() == 0) return;
  const Ref<UIControl> self(this);
  touch_ = Ref<UITouch>(static_cast<UITouch*>(touches->anyObject().get()));
  tracking_ = true;
  touchInside_ = true;
  trackingCalls_ = beginTrackingWithTouchWithEvent(touch_.get(), event);
  setHighlighted(true);
  uint32_t events = UIControlEventTouchDown;
  // The second tap of a double tap sends both events in one mask.
  if (touch_->tapCount() > 1) events |= UIControlEventTouchDownRepeat;
  sendActionsForControlEventsWithEvent(events, event);
}

void UIControl::touchesMovedWithEvent(NSSet* touches, UIEvent* event) {
  UITouch* touch = trackedTouch(touches);
  if (!touch) return;
  const Ref<UIControl> self(this);
  const bool wasInside = touchInside_;
  touchInside_ = isInsideTrackingArea(touch);
  // Once the hook returns false it is not called again for this touch.
  if (trackingCalls_) trackingCalls_ = continueTrackingWithTouchWithEvent(touch, event);
  if (!touch_) return;  // the tracking was cancelled
  setHighlighted(touchInside_);
  // Crossing the edge is told first, then where the drag now is.
  if (touchInside_ != wasInside) {
    sendActionsForControlEventsWithEvent(touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit, event);
  }
  // An enter or exit action may have cancelled the tracking, so the drag event is sent only while
  // the same touch is still held.
  if (touch_.get() == touch) {
    sendActionsForControlEventsWithEvent(touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside,
                                         event);
  }
}

void UIControl::touchesEndedWithEvent(NSSet* touches, UIEvent* event) {
  UITouch* touch = trackedTouch(touches);
  if (!touch) return;
  const Ref<UIControl> self(this);
  // endTouch lets go of touch_, so this reference keeps the touch alive until the handler is done.
  const Ref<UITouch> kept(touch);
  // Measured anew where the finger lifts, since touchInside_ holds the result of the last move.
  const bool inside = isInsideTrackingArea(touch);
  if (trackingCalls_) endTrackingWithTouchWithEvent(touch, event);
  endTouch();
  sendActionsForControlEventsWithEvent(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
}

void UIControl::touchesCancelledWithEvent(NSSet* touches, UIEvent* event) {
  // A cancelled set without the tracked touch leaves the tracking as it is.
  if (trackedTouch(touches)) cancelTrackingWithEvent(event);
}

BOPBOP_REGISTER(UIControl) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UIControl>(frame); });
  cls.property<&UIControl::isEnabled, &UIControl::setEnabled>("enabled", {.getter = "isEnabled"});
  cls.property<&UIControl::isSelected, &UIControl::setSelected>("selected", {.getter = "isSelected"});
  cls.property<&UIControl::isHighlighted, &UIControl::setHighlighted>("highlighted", {.getter = "isHighlighted"});
  // Given a getter alone, as tracking is changed by the touch handlers and not from outside.
  cls.property<&UIControl::isTracking>("tracking", {.getter = "isTracking"});
  cls.property<&UIControl::isTouchInside>("touchInside", {.getter = "isTouchInside"});
  cls.method("addTarget:action:forControlEvents:", [](UIControl* self, id target, Selector action, uint32_t events) {
    self->addTargetActionForControlEvents(target, action, events);
  });
  cls.method("removeTarget:action:forControlEvents:", [](UIControl* self, id target, Selector action, uint32_t events) {
    self->removeTargetActionForControlEvents(target.get(), action, events);
  });
  cls.method<&UIControl::sendActionsForControlEvents>("sendActionsForControlEvents:");
  cls.method<&UIControl::cancelTrackingWithEvent>("cancelTrackingWithEvent:");
}
