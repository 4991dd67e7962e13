/*
 * Keeps a touch's places in window coordinates and converts them only when asked, so one touch can
 * be read from the point of view of different views.
 */
#include "platform/ui/UITouch.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIWindow.h"

UITouch::UITouch() = default;

UITouch::~UITouch() = default;

Ref<UIView> UITouch::view() const { return view_; }

Ref<UIWindow> UITouch::window() const { return window_; }

void UITouch::setView(const Ref<UIView>& view) { view_ = view; }

void UITouch::setWindow(const Ref<UIWindow>& window) { window_ = window; }

// Serves both the current and the previous location. Without a view, or before a window is set,
// the point comes back unconverted.
CGPoint UITouch::inView(CGPoint windowPoint, const UIView* view) const {
  if (!view || !window_) return windowPoint;
  return view->convertPointFromView(windowPoint, window_.get());
}

CGPoint UITouch::locationInView(const UIView* view) const { return inView(location_, view); }

CGPoint UITouch::previousLocationInView(const UIView* view) const { return inView(previous_, view); }

// Registers getters only; the setters are left to C++ callers.
BOPBOP_REGISTER(UITouch) {
  cls.property<&UITouch::timestamp>("timestamp");
  cls.property<&UITouch::phase>("phase");
  cls.property<&UITouch::tapCount>("tapCount");
  cls.property<&UITouch::view>("view");
  cls.property<&UITouch::window>("window");
}
