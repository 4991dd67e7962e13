#pragma once
// The application's run: the shared application with a delegate of the named class (or the one
// the bundle's main interface file "NSMainNibFile" makes, owned by the application), the screen
// (an SDL window; headless on EGL when there is no display or `headless` is set), the compositor
// and, with a window, the SDL event source and the desktop's URL opener. The delegate is launched,
// the main run loop runs until it is stopped (a quit request) or has nothing left to do, and the
// delegate then hears applicationWillTerminate:.
//
// The window is windowScale times the 320 × 480 screen; touches and the picture scale with it.
// Returns 0, or 1 when there is no delegate, the main interface file does not load or the screen
// cannot be made. `delegateClassName` may be null.

int UIApplicationMain(const char* delegateClassName, bool headless, int windowScale = 1);

// Whether there is a desktop display to open a window on (DISPLAY or WAYLAND_DISPLAY is set).
bool UIDisplayIsAvailable();
