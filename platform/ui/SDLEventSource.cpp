/*
 * Turns SDL's queued events into injected touches, keys, text and focus changes. The poll timer
 * and the display descriptor, where there is one, both lead to pumpEvents, which empties the queue
 * through handleEvent. Finger and mouse positions are scaled to a fixed screen of 320 by 480
 * points. Between events, mouseDown_ and lastMousePoint_ remember the pressed mouse, so that
 * motion counts only during a press and a cancel has a place to report.
 */
#include "platform/ui/SDLEventSource.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/sdl/SDLLibrary.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIInjection.h"

namespace {

constexpr CGFloat kScreenWidth = 320;
constexpr CGFloat kScreenHeight = 480;

// A function of a library SDL has already loaded for its video driver.
template <class Function>
Function loadedFunction(const char* library, const char* name) {
  // RTLD_NOLOAD finds the copy already in the process and loads nothing, so the display pointer
  // goes to the library that made it.
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

// The descriptor of the window's display connection, or -1.
int displayDescriptor(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the caller's version from the struct before filling it, so this must come first.
  SDL_VERSION(&info.version);
  if (!window || !SDLLibrary::loaded().SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    auto connection = loadedFunction<int (*)(void*)>("libX11.so.6", "XConnectionNumber");
    return connection ? connection(info.info.x11.display) : -1;
  }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (info.subsystem == SDL_SYSWM_WAYLAND) {
    auto descriptor = loadedFunction<int (*)(void*)>("libwayland-client.so.0", "wl_display_get_fd");
    return descriptor ? descriptor(info.info.wl.display) : -1;
  }
#endif
  return -1;
}

// A finger that leaves the window never lifts inside it: it is cancelled where it left.
bool onScreen(CGPoint point) {
  return point.x >= 0 && point.x < kScreenWidth && point.y >= 0 && point.y < kScreenHeight;
}

// Equal finger ids on two devices get different numbers: device 1, finger 5 gives 1000003 ^ 5 =
// 1000006. A result equal to the mouse's number moves down by one.
uint64_t fingerNumber(SDL_TouchID device, SDL_FingerID finger) {
  const uint64_t number = uint64_t(device) * 1000003u ^ uint64_t(finger);
  return number == SDLEventSource::kMouseFinger ? number - 1 : number;
}

UIKey keyFor(SDL_Keycode code) {
  switch (code) {
    case SDLK_LEFT: return UIKey::left;
    case SDLK_RIGHT: return UIKey::right;
    case SDLK_UP: return UIKey::up;
    case SDLK_SPACE: return UIKey::space;
    case SDLK_DOWN: return UIKey::down;
    case SDLK_BACKSPACE: return UIKey::backspace;
    case SDLK_DELETE: return UIKey::forwardDelete;
    case SDLK_HOME: return UIKey::home;
    case SDLK_END: return UIKey::end;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return UIKey::enter;
    default: return UIKey::other;
  }
}

bool isPaste(const SDL_Keysym& key) {
  // Each mask covers the left and the right modifier key, so one shared bit is enough.
  return (key.sym == SDLK_v && (key.mod & KMOD_CTRL)) || (key.sym == SDLK_INSERT && (key.mod & KMOD_SHIFT)) ||
         key.sym == SDLK_PASTE;
}

void pasteClipboard() {
  const SDLLibrary& sdl = SDLLibrary::loaded();
  // The text is SDL's allocation and goes back through SDL_free, after the paste has used it.
  char* text = sdl.SDL_GetClipboardText();
  if (!text) return;
  UIInjection::paste(text);
  sdl.SDL_free(text);
}

}  // namespace

SDLEventSource::SDLEventSource(SDL_Window* window) : window_(window) {
  if (!window_) return;
  // The keyboard types only while a text field has the focus; otherwise its keys are shakes.
  SDLLibrary::loaded().SDL_StopTextInput();
  // Captures nothing, so the handler does not depend on this object's lifetime.
  UIResponder::setTextInputHandler([](bool active) {
    const SDLLibrary& sdl = SDLLibrary::loaded();
    active ? sdl.SDL_StartTextInput() : sdl.SDL_StopTextInput();
  });
}

SDLEventSource::~SDLEventSource() {
  // The descriptor's callback holds a bare `this`, so it must be stopped before the object is
  // gone.
  if (source_) source_->invalidate();
  if (poll_) poll_->invalidate();
  if (window_) UIResponder::setTextInputHandler(nullptr);
}

void SDLEventSource::schedule() {
  // A set poll_ marks the source as scheduled, so a second call adds nothing.
  if (!window_ || poll_) return;
  // A strong capture would close a cycle from this object through the timer and its block, and the
  // destructor would never run.
  const Weak<SDLEventSource> weak(this);
  poll_ = NSTimer::timerWithTimeIntervalRepeatsBlock(kPollInterval, true, [weak](NSTimer*) {
    if (const Ref<SDLEventSource> self = weak.lock()) self->pumpEvents();
  });
  NSRunLoop::mainRunLoop()->addTimerForMode(poll_, NSRunLoopCommonModes);
  const int descriptor = displayDescriptor(window_);
  // Without a descriptor the poll works alone, and an event may wait up to 0.1 seconds for it.
  if (descriptor < 0) return;
  source_ = makeRef<FileDescriptorSource>(descriptor, FileDescriptorSource::kReadable,
                                          [this](FileDescriptorSource*, unsigned) { pumpEvents(); });
  NSRunLoop::mainRunLoop()->addSourceForMode(source_, NSRunLoopCommonModes);
}

void SDLEventSource::pumpEvents() {
  // Handling an event may release the last outside reference; this one keeps the object until the
  // queue is empty.
  const Ref<SDLEventSource> self(this);
  const SDLLibrary& sdl = SDLLibrary::loaded();
  sdl.SDL_PumpEvents();
  SDL_Event event;
  while (sdl.SDL_PollEvent(&event)) handleEvent(event);
}

CGPoint SDLEventSource::mousePoint(int32_t x, int32_t y) const {
  int width = 0, height = 0;
  if (window_) SDLLibrary::loaded().SDL_GetWindowSize(window_, &width, &height);
  // With no usable size the pixels pass as points, which also avoids dividing by zero.
  if (width <= 0 || height <= 0) return CGPointMake(CGFloat(x), CGFloat(y));
  // In a window of 640 by 960, pixel (200, 480) becomes point (100, 240).
  return CGPointMake(CGFloat(x) * kScreenWidth / CGFloat(width), CGFloat(y) * kScreenHeight / CGFloat(height));
}

void SDLEventSource::cancelMouseFinger() {
  // Later motion is ignored until the next press sets the flag again.
  mouseDown_ = false;
  UIInjection::touch(kMouseFinger, UITouchPhaseCancelled, lastMousePoint_);
}

void SDLEventSource::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window: (0.25, 0.5) becomes (80, 240).
      const CGPoint point = CGPointMake(event.tfinger.x * kScreenWidth, event.tfinger.y * kScreenHeight);
      // Only motion is tested against the edges; a lift outside them still ends the touch.
      const UITouchPhase phase = event.type == SDL_FINGERDOWN ? UITouchPhaseBegan
                                 : event.type == SDL_FINGERUP ? UITouchPhaseEnded
                                 : onScreen(point)            ? UITouchPhaseMoved
                                                              : UITouchPhaseCancelled;
      UIInjection::touch(fingerNumber(event.tfinger.touchId, event.tfinger.fingerId), phase, point);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Other buttons stop here before mouseDown_ changes, so releasing the right one does not end
      // a drag with the left.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = event.type == SDL_MOUSEBUTTONDOWN;
      lastMousePoint_ = mousePoint(event.button.x, event.button.y);
      UIInjection::touch(kMouseFinger, mouseDown_ ? UITouchPhaseBegan : UITouchPhaseEnded, lastMousePoint_);
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      lastMousePoint_ = mousePoint(event.motion.x, event.motion.y);
      if (onScreen(lastMousePoint_)) {
        UIInjection::touch(kMouseFinger, UITouchPhaseMoved, lastMousePoint_);
      } else {
        cancelMouseFinger();
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        if (mouseDown_) cancelMouseFinger();
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Only the flag is cleared, since losing the focus cancels the live touches itself, the
        // mouse's among them.
        mouseDown_ = false;
        UIInjection::focus(false);
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        UIInjection::focus(true);
      }
      break;
    case SDL_KEYDOWN:
      // Tested before keyFor, which would turn the V of a paste into `other`.
      if (isPaste(event.key.keysym)) {
        pasteClipboard();
      } else if (!event.key.repeat || SDLLibrary::loaded().SDL_IsTextInputActive()) {  // editing keys repeat
        UIInjection::key(keyFor(event.key.keysym.sym));
      }
      break;
    case SDL_TEXTINPUT: UIInjection::text(event.text.text); break;
    case SDL_TEXTEDITING: UIInjection::composition(event.edit.text); break;
    case SDL_APP_LOWMEMORY: UIInjection::memoryWarning(); break;
    case SDL_QUIT: UIApplication::sharedApplication()->requestQuit(); break;
    default: break;
  }
}
