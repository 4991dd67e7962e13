#pragma once
// Where fingers go. A finger that comes down is hit-tested through the shown windows, front-most
// first: a window taking no touches blocks everything below it, and an alert's window covers the
// screen. The touch then stays with the view it hit until it lifts; a view without
// multipleTouchEnabled takes one finger at a time (a second finger on it goes nowhere). A finger that comes down within
// kDoubleTapInterval and kDoubleTapDistance of the last lift counts one tap more. Inside a scroll
// view the scroll view decides first (see UIScrollView.h).
//
// Fingers are numbered by their source (SDL finger ids, the mouse, injected touches).

#include <cstdint>

#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UITouch.h"

inline constexpr NSTimeInterval kDoubleTapInterval = 0.35;
inline constexpr CGFloat kDoubleTapDistance = 10;

// A finger's phase at a point of the screen.
void touchRouterFinger(uint64_t finger, UITouchPhase phase, CGPoint screenPoint);
// Every finger is cancelled (the window lost the focus).
void touchRouterCancelAll();
// The touches of the view and its subviews are cancelled before it leaves its window.
void touchRouterViewWillLeaveWindow(UIView* view);
// Touches now on the screen.
size_t touchRouterLiveTouchCount();
// Forgets every finger and the last lift without telling anyone (between tests).
void touchRouterReset();
