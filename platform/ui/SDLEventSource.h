#pragma once
// SDL's events as input of the application, through UIInjection: a finger is a touch; the mouse
// is one more finger while its left button is down; SDL's mouse copies of fingers are dropped; a
// finger or the pressed mouse that leaves the window is cancelled, since its lift would never
// come; focus changes resign or restore the active state (losing it cancels the touches); keys and
// typed text go to UIInjection::key and ::text; a quit request ends the application's run.
//
// With a window, the display connection's descriptor is a run-loop source, so the loop wakes for
// events; everything queued is handled whenever the source fires or pumpEvents is called (the
// compositor calls it after each present). A slow poll catches what no descriptor shows: a quit
// that a signal (Ctrl-C, TERM) put in SDL's queue, and every event of a driver without one.

#include <SDL2/SDL.h>

#include <cstdint>

#include "platform/foundation/FileDescriptorSource.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/runtime/NSObject.h"

class SDLEventSource : public NSObject {
 public:
  // The mouse's finger number; finger ids of touch devices are numbered below it.
  static constexpr uint64_t kMouseFinger = UINT64_MAX;

  // Window events and mouse positions are read for `window` (nil: no window, points as pixels).
  explicit SDLEventSource(SDL_Window* window);
  ~SDLEventSource() override;

  // How often queued events are looked for when nothing else wakes the loop.
  static constexpr NSTimeInterval kPollInterval = 0.1;

  // Watches the window's display connection on the main run loop.
  void schedule();
  // Handles every queued event.
  void pumpEvents();
  void handleEvent(const SDL_Event& event);

 private:
  CGPoint mousePoint(int32_t x, int32_t y) const;
  void cancelMouseFinger();

  SDL_Window* window_;
  Ref<FileDescriptorSource> source_;
  Ref<NSTimer> poll_;
  bool mouseDown_ = false;
  CGPoint lastMousePoint_;
};
