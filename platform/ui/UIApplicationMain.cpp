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
#include "platform/ui/UINibLoading.h"

namespace {

constexpr NSTimeInterval kRunSlice = 1.0;


// The screen of a run: its window (none headless), compositor and event source.
struct Screen {
  SDL_Window* window = nullptr;
  Ref<UICompositor> compositor;
  Ref<SDLEventSource> events;

  bool open(bool headless, int scale) {
    if (headless) {
      compositor = UICompositor::create(GLHeadlessContext::create());
      return bool(compositor);
    }
    const SDLLibrary* sdl = SDLLibrary::shared();
    if (!sdl || sdl->SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    GLWindowContext::requestWindowAttributes();
    window = sdl->SDL_CreateWindow("BopBop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   UICompositor::kScreenWidth * scale, UICompositor::kScreenHeight * scale,
                                   SDL_WINDOW_OPENGL);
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

// The named delegate, then the main interface file ("NSMainNibFile" of the bundle's Info.plist)
// owned by the application, which may make the delegate (the owner's "delegate" outlet) and its
// window. False when there is no delegate or the file does not load.
bool makeDelegate(const char* delegateClassName, Ref<NSArray>& mainNibObjects) {
  const Ref<UIApplication> application = UIApplication::sharedApplication();
  if (delegateClassName) {
    Class* delegateClass = NSClassFromString(delegateClassName);
    const id delegate = delegateClass ? delegateClass->createInstance() : nullptr;
    if (!delegate) {
      NSLog("UIApplicationMain: no application delegate of class %s", delegateClassName);
      return false;
    }
    application->setDelegate(delegate);
  }
  const Ref<NSBundle> bundle = NSBundle::mainBundle();
  if (const Ref<NSString> nibName = castRef<NSString>(bundle->objectForInfoDictionaryKey("NSMainNibFile"))) {
    Ref<NSError> error;
    mainNibObjects = loadNibNamed(bundle, nibName->UTF8String(), application, &error);
    if (!mainNibObjects) {
      NSLog("UIApplicationMain: %@", error.get());
      return false;
    }
  }
  if (application->delegate()) return true;
  NSLog("UIApplicationMain: no application delegate of class %s", "(none)");
  return false;
}

}  // namespace

int UIApplicationMain(const char* delegateClassName, bool headless, int windowScale) {
  Ref<NSArray> mainNibObjects;  // kept for the run
  if (!makeDelegate(delegateClassName, mainNibObjects)) return 1;
  const Ref<UIApplication> application = UIApplication::sharedApplication();
  Screen screen;
  if (!screen.open(headless || !UIDisplayIsAvailable(), windowScale < 1 ? 1 : windowScale)) {
    const SDLLibrary* sdl = SDLLibrary::ifLoaded();
    NSLog("UIApplicationMain: no screen: %s", sdl ? sdl->SDL_GetError() : "");
    return 1;
  }
  screen.install();
  application->setExternalOpeningEnabled(screen.window != nullptr);
  application->launchWithOptions(nullptr);
  // In slices, so that a run with nothing left ends (a virtual one within a slice of the end).
  const Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  while (!application->isQuitRequested() &&
         loop->runModeBeforeDate(NSDefaultRunLoopMode, Clock::shared()->now() + kRunSlice)) {
  }
  application->terminate();
  return 0;
}

bool UIDisplayIsAvailable() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }
