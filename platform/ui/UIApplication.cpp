/*
 * Carries outside events to one delegate object: launch, focus, URLs, push payloads, memory
 * warnings and termination. The delegate is looked up anew for each event, and an event is dropped
 * quietly for the delegate when there is none. Changes of focus, memory warnings and termination
 * reach the delegate first and are then posted as notifications with the application as their
 * object. An own-scheme URL and the refusal of push registration are queued on the run loop with
 * no delay, so the delegate hears of them only after the caller has returned.
 */
#include "platform/ui/UIApplication.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/sdl/SDLLibrary.h"
#include "platform/ui/UIImage+Named.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat kStatusBarHeight = 20;

// Returned by reference so that sharedApplication can fill the same slot that
// resetSharedApplication clears.
Ref<UIApplication>& sharedSlot() {
  static Ref<UIApplication> application;
  return application;
}

// The desktop's opener, detached: a grandchild runs it, so no child is left to reap later.
void runDesktopOpener(const std::string& url) {
  const pid_t child = fork();
  if (child == 0) {
    // The middle process exits at once, which orphans the grandchild and leaves its reaping to the
    // system. The URL travels as one argument with no shell in between, so characters such as &
    // and ? arrive unchanged.
    if (fork() == 0) {
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
      // Reached only when the exec fails. _exit skips the exit handlers and stdio buffers copied
      // from the parent, which would otherwise run or be flushed a second time.
      _exit(127);
    }
    _exit(0);
  }
  // The wait is short, since the middle process does nothing but fork and exit. After a failed
  // fork child is -1, which waitpid would take to mean any child, hence the test.
  if (child > 0) waitpid(child, nullptr, 0);
}

// Each step casts and checks, so a missing key, an empty array or a value of another type ends in
// an empty string. Types [{schemes: [a, b]}, {schemes: [c]}] give "a".
std::string firstDeclaredScheme() {
  const auto* types = dynamic_cast<NSArray*>(NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleURLTypes").get());
  if (!types || types->count() == 0) return {};
  const auto* type = dynamic_cast<NSDictionary*>(types->objectAtIndex(0).get());
  const auto* schemes = type ? dynamic_cast<NSArray*>(type->objectForKey("CFBundleURLSchemes"_ns).get()) : nullptr;
  const auto* scheme = schemes && schemes->count() > 0 ? dynamic_cast<NSString*>(schemes->objectAtIndex(0).get()) : nullptr;
  return scheme ? scheme->UTF8String() : std::string();
}

}  // namespace

Ref<UIApplication> UIApplication::sharedApplication() {
  if (!sharedSlot()) sharedSlot() = makeRef<UIApplication>();
  return sharedSlot();
}

void UIApplication::resetSharedApplication() { sharedSlot() = nullptr; }

UIApplicationDelegate* UIApplication::delegateProtocol() const {
  // Casts across from the object to the interface, so the result is null both without a delegate
  // and for an object that does not implement UIApplicationDelegate. The pointer owns nothing:
  // delegate_ keeps the object alive.
  return dynamic_cast<UIApplicationDelegate*>(delegate_.get());
}

bool UIApplication::launchWithOptions(const Ref<NSDictionary>& options) {
  // Holds the application through the callbacks, in case one of them drops the last other
  // reference, for instance by resetting the shared slot.
  const Ref<UIApplication> self(this);
  bool launched = true;
  if (UIApplicationDelegate* delegate = delegateProtocol()) {
    launched = delegate->applicationDidFinishLaunchingWithOptions(this, options ? options : NSDictionary::dictionary());
  }
  // Comes after the launch callback, so the delegate hears of launching before becoming active. It
  // happens even when the delegate returned false; that answer only goes back to the caller.
  setActive(true);
  return launched;
}

Ref<UIWindow> UIApplication::keyWindow() const { return UIWindow::keyWindow(); }

std::vector<Ref<UIWindow>> UIApplication::windows() const { return UIWindow::visibleWindows(); }

// ---- URLs ----

void UIApplication::setOwnURLScheme(std::string scheme) {
  ownURLScheme_ = std::move(scheme);
  // A separate flag, so that a scheme set to empty still overrides the one in the Info.plist.
  ownURLSchemeSet_ = true;
}

std::string UIApplication::ownURLScheme() const { return ownURLSchemeSet_ ? ownURLScheme_ : firstDeclaredScheme(); }

// Asks only whether the URL has a scheme, not whether some program can handle it.
bool UIApplication::canOpenURL(const Ref<NSURL>& url) const { return url && url->scheme(); }

bool UIApplication::openURL(const Ref<NSURL>& url) {
  if (!canOpenURL(url)) return false;
  const std::string own = ownURLScheme();
  if (!own.empty() && url->scheme()->UTF8String() == own) {
    const Ref<UIApplication> self(this);
    // The lambda holds both the application and the URL until the next turn. The caller gets true
    // before the delegate has been asked, and the delegate's own answer is dropped.
    NSDelayedPerforming::performAfterDelay(self, Selector("handleOpenURL:"), url, 0, [self, url] {
      self->handleOpenURL(url);
    });
    return true;
  }
  const std::string text = url->absoluteString()->UTF8String();
  externallyOpened_.push_back(text);
  if (externalOpeningEnabled_) runDesktopOpener(text);
  return true;
}

// ---- the device's bars and lights ----

CGRect UIApplication::statusBarFrame() const {
  return statusBarHidden_ ? CGRect{} : CGRectMake(0, 0, 320, kStatusBarHeight);
}

void UIApplication::setIdleTimerDisabled(bool disabled) {
  // Stored before SDL is consulted, so the getter reports the wish even in a headless run.
  idleTimerDisabled_ = disabled;
  const SDLLibrary* sdl = SDLLibrary::ifLoaded();  // no window has been opened without it
  if (!sdl || sdl->SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (disabled) {
    sdl->SDL_DisableScreenSaver();
  } else {
    sdl->SDL_EnableScreenSaver();
  }
}

// ---- remote notifications ----

void UIApplication::registerForRemoteNotificationTypes(int32_t) {
  const Ref<UIApplication> self(this);
  NSDelayedPerforming::performAfterDelay(self, Selector("registerForRemoteNotificationTypes:"), nullptr, 0, [self] {
    // Looked up when the queued call runs, so a delegate set after registering still hears of the
    // failure.
    if (UIApplicationDelegate* delegate = self->delegateProtocol()) {
      delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(
          self.get(), NSError::errorWithDomainCodeUserInfo("NSCocoaErrorDomain", 3010, nullptr));
    }
  });
}

// ---- events from outside ----

void UIApplication::setActive(bool active) {
  if (active == active_) return;
  const Ref<UIApplication> self(this);
  // Set before the callbacks: isActive() already gives the new state inside them, and a nested
  // call with the same value returns at the check above.
  active_ = active;
  UIApplicationDelegate* delegate = delegateProtocol();
  if (active) {
    if (delegate) delegate->applicationDidBecomeActive(this);
    NSNotificationCenter::defaultCenter()->postNotificationNameObject(UIApplicationDidBecomeActiveNotification, self);
  } else {
    if (delegate) delegate->applicationWillResignActive(this);
    NSNotificationCenter::defaultCenter()->postNotificationNameObject(UIApplicationWillResignActiveNotification, self);
  }
}

bool UIApplication::handleOpenURL(const Ref<NSURL>& url) {
  UIApplicationDelegate* delegate = delegateProtocol();
  return delegate && url && delegate->applicationHandleOpenURL(this, url);
}

void UIApplication::receiveRemoteNotification(const Ref<NSDictionary>& payload) {
  if (UIApplicationDelegate* delegate = delegateProtocol()) {
    delegate->applicationDidReceiveRemoteNotification(this, payload ? payload : NSDictionary::dictionary());
  }
}

void UIApplication::receiveMemoryWarning() {
  const Ref<UIApplication> self(this);
  // Purged first, so the delegate and the observers run with the cache already emptied.
  imageNamedCachePurge();
  if (UIApplicationDelegate* delegate = delegateProtocol()) delegate->applicationDidReceiveMemoryWarning(this);
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(UIApplicationDidReceiveMemoryWarningNotification,
                                                                    self);
}

void UIApplication::requestQuit() {
  // UIApplicationMain tests this flag before each slice of its loop; stopping the run loop ends
  // the slice in progress early. terminate() is then called from there, not from here.
  quitRequested_ = true;
  NSRunLoop::mainRunLoop()->stop();
}

void UIApplication::terminate() {
  const Ref<UIApplication> self(this);
  if (UIApplicationDelegate* delegate = delegateProtocol()) delegate->applicationWillTerminate(this);
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(UIApplicationWillTerminateNotification, self);
}

// The strings are the names by which selectors and interface files reach these members, so they
// must keep their exact spelling. Members not listed, such as launchWithOptions, are for C++
// callers.
BOPBOP_REGISTER(UIApplication) {
  cls.classMethod<&UIApplication::sharedApplication>("sharedApplication");
  cls.property<&UIApplication::delegate, &UIApplication::setDelegate>("delegate", {.storage = PropertyStorage::Retain});
  cls.method<&UIApplication::keyWindow>("keyWindow");
  cls.method<&UIApplication::openURL>("openURL:");
  cls.method<&UIApplication::canOpenURL>("canOpenURL:");
  cls.property<&UIApplication::isStatusBarHidden, &UIApplication::setStatusBarHidden>("statusBarHidden",
                                                                                      {.getter = "isStatusBarHidden"});
  cls.method<&UIApplication::setStatusBarHiddenAnimated>("setStatusBarHidden:animated:");
  cls.property<&UIApplication::isIdleTimerDisabled, &UIApplication::setIdleTimerDisabled>(
      "idleTimerDisabled", {.getter = "isIdleTimerDisabled"});
  cls.property<&UIApplication::isNetworkActivityIndicatorVisible, &UIApplication::setNetworkActivityIndicatorVisible>(
      "networkActivityIndicatorVisible", {.getter = "isNetworkActivityIndicatorVisible"});
  cls.property<&UIApplication::applicationIconBadgeNumber, &UIApplication::setApplicationIconBadgeNumber>(
      "applicationIconBadgeNumber");
  cls.method<&UIApplication::registerForRemoteNotificationTypes>("registerForRemoteNotificationTypes:");
}
