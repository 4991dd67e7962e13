#pragma once
// The base of views that turn touches into actions: a control keeps targets and actions per
// event, tracks the one touch that came down on it, and is enabled, selected and highlighted.
//
// While a touch is tracked, "inside" means the bounds grown by kTrackingMargin on every side:
// drag enter / exit and up inside / outside follow that area. An event's actions run in the
// order they were added, on a copy of the list, with the control kept alive meanwhile.

#include <cstdint>
#include <vector>

#include "platform/runtime/Selector.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"


enum UIControlEvents : uint32_t {
  UIControlEventTouchDown = 1u << 0,
  UIControlEventTouchDownRepeat = 1u << 1,
  UIControlEventTouchDragInside = 1u << 2,
  UIControlEventTouchDragOutside = 1u << 3,
  UIControlEventTouchDragEnter = 1u << 4,
  UIControlEventTouchDragExit = 1u << 5,
  UIControlEventTouchUpInside = 1u << 6,
  UIControlEventTouchUpOutside = 1u << 7,
  UIControlEventTouchCancel = 1u << 8,
  UIControlEventValueChanged = 1u << 12,
  UIControlEventEditingDidBegin = 1u << 16,
  UIControlEventEditingChanged = 1u << 17,
  UIControlEventEditingDidEnd = 1u << 18,
  UIControlEventEditingDidEndOnExit = 1u << 19,
  UIControlEventAllTouchEvents = 0x00000FFFu,
  UIControlEventAllEditingEvents = 0x000F0000u,
  UIControlEventAllEvents = 0xFFFFFFFFu,
};

enum UIControlState : uint32_t {
  UIControlStateNormal = 0,
  UIControlStateHighlighted = 1u << 0,
  UIControlStateDisabled = 1u << 1,
  UIControlStateSelected = 1u << 2,
};

enum UIControlContentVerticalAlignment : int32_t {
  UIControlContentVerticalAlignmentCenter = 0,
  UIControlContentVerticalAlignmentTop = 1,
  UIControlContentVerticalAlignmentBottom = 2,
  UIControlContentVerticalAlignmentFill = 3,
};

enum UIControlContentHorizontalAlignment : int32_t {
  UIControlContentHorizontalAlignmentCenter = 0,
  UIControlContentHorizontalAlignmentLeft = 1,
  UIControlContentHorizontalAlignmentRight = 2,
  UIControlContentHorizontalAlignmentFill = 3,
};

class UIControl : public UIView {
  BOPBOP_CLASS(UIControl, UIView)

  static constexpr CGFloat kTrackingMargin = 70;

  UIControl() : UIControl(CGRect{}) {}
  explicit UIControl(CGRect frame) : UIView(frame) {}

  // ---- state ----
  bool isEnabled() const noexcept { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const noexcept { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const noexcept { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  uint32_t state() const noexcept;
  UIControlContentVerticalAlignment contentVerticalAlignment() const noexcept { return verticalAlignment_; }
  void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment);
  UIControlContentHorizontalAlignment contentHorizontalAlignment() const noexcept { return horizontalAlignment_; }
  void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);

  // ---- targets and actions ----
  // The target is not kept; a nil target sends the action along the responder chain, from the
  // first responder, to the first object that answers it.
  void addTargetActionForControlEvents(const id& target, Selector action, uint32_t events);
  // A nil target removes the action for every target; a null action every action of the target.
  void removeTargetActionForControlEvents(const NSObject* target, Selector action, uint32_t events);
  std::vector<id> allTargets() const;
  uint32_t allControlEvents() const;
  std::vector<Selector> actionsForTargetForControlEvent(const NSObject* target, uint32_t event) const;
  void sendActionsForControlEvents(uint32_t events);
  // Sends the action with no argument, the control, or the control and the event, as its
  // selector asks.
  virtual void sendActionToForEvent(Selector action, const id& target, UIEvent* event);

  // ---- tracking ----
  bool isTracking() const noexcept { return tracking_; }
  bool isTouchInside() const noexcept { return touchInside_; }
  // Answering false stops the tracking calls for this touch (its events still come).
  virtual bool beginTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event);
  virtual bool continueTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event);
  virtual void endTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event);
  // Sends the touch-cancel actions; the rest of that touch goes unheard.
  virtual void cancelTrackingWithEvent(UIEvent* event);

  void touchesBeganWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesMovedWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesEndedWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesCancelledWithEvent(NSSet* touches, UIEvent* event) override;

 protected:
  // What a subclass shows changed with the state (highlighted, selected, enabled).
  virtual void stateDidChange() { setNeedsDisplay(); }

 private:
  struct TargetAction {
    Weak<NSObject> target;
    bool hasTarget;  // a target that has gone since is skipped, unlike a nil target
    Selector action;
    uint32_t events;
  };
  bool isInsideTrackingArea(const UITouch* touch) const;
  UITouch* trackedTouch(NSSet* touches) const;
  void sendActionsForControlEventsWithEvent(uint32_t events, UIEvent* event);
  void endTouch();

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  bool trackingCalls_ = false;
  UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignmentCenter;
  UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignmentCenter;
  Ref<UITouch> touch_;  // the tracked touch, until it ends or its tracking is cancelled
  std::vector<TargetAction> actions_;
};
