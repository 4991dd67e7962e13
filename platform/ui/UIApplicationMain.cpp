#include "platform/ui/UIApplicationMain.h"

#include <cstdlib>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/gl/GLHeadlessContext.h"
#include "platform/gl/GLWindowContext.h"
#include "platform/runtime/Class.h"
#include "platform/sdl/SDLLibrary.h"
#include "platform/ui/SDLEventSource.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UICompositor.h"
#include "platform/ui/UIDisplayPass.h"

namespace {

constexpr NSTimeInterval kRunSlice = 1.0;

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// The screen of a run: its window (none headless), compositor and event source.
struct Screen {
  SDL_Window* window = nullptr;
  Ref<UICompositor> compositor;
  Ref<SDLEventSource> events;

  bool open(bool headless) {
    if (headless) {
      compositor = UICompositor::create(GLHeadlessContext::create());
      return bool(compositor);
    }
    const SDLLibrary* sdl = SDLLibrary::shared();
    if (!sdl || sdl->SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    GLWindowContext::requestWindowAttributes();
    window = sdl->SDL_CreateWindow("BopBop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, UICompositor::kScreenWidth,
                              UICompositor::kScreenHeight, SDL_WINDOW_OPENGL);
    if (!window) return false;
    compositor = UICompositor::create(GLWindowContext::create(window));
    if (!compositor) return false;
    events = makeRef<SDLEventSource>(window);
    events->schedule();
    return true;
  }

  void install() {
    compositor->install();
    if (!events) return;
    // Presenting may read the display's events into SDL's queue, where the descriptor no longer
    // shows them: they are handled right after each pass.
    UIDisplayPass::shared().setCompositor([this](NSTimeInterval now) {
      const bool animating = compositor->compositeWindows(now);
      events->pumpEvents();
      return animating;
    });
  }

  ~Screen() {
    if (compositor) compositor->uninstall();
    events = nullptr;
    compositor = nullptr;
    const SDLLibrary* sdl = SDLLibrary::ifLoaded();
    if (!sdl) return;
    if (window) sdl->SDL_DestroyWindow(window);
    if (sdl->SDL_WasInit(SDL_INIT_VIDEO)) sdl->SDL_Quit();
  }
};

}  // namespace

int UIApplicationMain(const char* delegateClassName, bool headless) {
  Class* delegateClass = delegateClassName ? NSClassFromString(delegateClassName) : nullptr;
  const id delegate = delegateClass ? delegateClass->createInstance() : nullptr;
  if (!delegate) {
    NSLog("UIApplicationMain: no application delegate of class %s", delegateClassName ? delegateClassName : "(none)");
    return 1;
  }
  Screen screen;
  if (!screen.open(headless || !hasDisplay())) {
    const SDLLibrary* sdl = SDLLibrary::ifLoaded();
    NSLog("UIApplicationMain: no screen: %s", sdl ? sdl->SDL_GetError() : "");
    return 1;
  }
  screen.install();
  const Ref<UIApplication> application = UIApplication::sharedApplication();
  application->setExternalOpeningEnabled(screen.window != nullptr);
  application->setDelegate(delegate);
  application->launchWithOptions(nullptr);
  // In slices, so that a run with nothing left ends (a virtual one within a slice of the end).
  const Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  while (!application->isQuitRequested() &&
         loop->runModeBeforeDate(NSDefaultRunLoopMode, Clock::shared()->now() + kRunSlice)) {
  }
  application->terminate();
  return 0;
}
