#pragma once
// The application object: its delegate, windows, URL opening, the status bar, the idle timer,
// the network-activity indicator, the badge, remote-notification registration and whether it
// is active. Events from outside (SDL, or tests through UIInjection) arrive here.
//
// URLs: one of the application's own scheme (the first scheme of the first URL type in the
// main bundle's Info.plist) is handed to the delegate's application:handleOpenURL: on the next
// turn of the run loop; any other (mailto: too) goes to the desktop's opener, xdg-open, which
// runs only when external opening is enabled (interactive runs) and is recorded either way.

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIResponder.h"

class UIApplication;
class UIWindow;

enum UIRemoteNotificationType : int32_t {
  UIRemoteNotificationTypeNone = 0,
  UIRemoteNotificationTypeBadge = 1 << 0,
  UIRemoteNotificationTypeSound = 1 << 1,
  UIRemoteNotificationTypeAlert = 1 << 2,
};

inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* UIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

// What the delegate object implements; every operation is optional.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(UIApplication*) {}
  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication* application, const Ref<NSDictionary>&) {
    applicationDidFinishLaunching(application);
    return true;
  }
  virtual void applicationWillResignActive(UIApplication*) {}
  virtual void applicationDidBecomeActive(UIApplication*) {}
  virtual void applicationWillTerminate(UIApplication*) {}
  virtual void applicationDidReceiveMemoryWarning(UIApplication*) {}
  virtual bool applicationHandleOpenURL(UIApplication*, const Ref<NSURL>&) { return false; }
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication*, const Ref<NSData>&) {}
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication*, const Ref<NSError>&) {}
  virtual void applicationDidReceiveRemoteNotification(UIApplication*, const Ref<NSDictionary>&) {}
};

class UIApplication : public UIResponder {
  BOPBOP_CLASS(UIApplication, UIResponder)

  static Ref<UIApplication> sharedApplication();
  // A fresh application for the next sharedApplication (between tests).
  static void resetSharedApplication();

  // Kept: nothing else owns the delegate.
  id delegate() const { return delegate_; }
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  // The delegate's launch with the options, then the application becomes active.
  bool launchWithOptions(const Ref<NSDictionary>& options);

  Ref<UIWindow> keyWindow() const;
  std::vector<Ref<UIWindow>> windows() const;

  // ---- URLs ----
  bool openURL(const Ref<NSURL>& url);
  bool canOpenURL(const Ref<NSURL>& url) const;
  // Empty when the Info.plist declares none.
  std::string ownURLScheme() const;
  void setOwnURLScheme(std::string scheme);
  // URLs handed to the desktop's opener, in order.
  const std::vector<std::string>& externallyOpenedURLs() const noexcept { return externallyOpened_; }
  void setExternalOpeningEnabled(bool enabled) noexcept { externalOpeningEnabled_ = enabled; }

  // ---- the device's bars and lights ----
  bool isStatusBarHidden() const noexcept { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) noexcept { statusBarHidden_ = hidden; }
  void setStatusBarHiddenAnimated(bool hidden, bool) noexcept { setStatusBarHidden(hidden); }
  CGRect statusBarFrame() const;
  // Keeps the desktop's screen saver off while set.
  bool isIdleTimerDisabled() const noexcept { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled);
  bool isNetworkActivityIndicatorVisible() const noexcept { return networkActivityIndicatorVisible_; }
  void setNetworkActivityIndicatorVisible(bool visible) noexcept { networkActivityIndicatorVisible_ = visible; }
  NSInteger applicationIconBadgeNumber() const noexcept { return badgeNumber_; }
  void setApplicationIconBadgeNumber(NSInteger number) noexcept { badgeNumber_ = number; }

  // ---- remote notifications ----
  // There is no push service here: the delegate hears of the failure on the next turn.
  void registerForRemoteNotificationTypes(int32_t types);
  int32_t enabledRemoteNotificationTypes() const noexcept { return 0; }

  // ---- events from outside ----
  bool isActive() const noexcept { return active_; }
  // Focus: resign and become active, each told once per change.
  void setActive(bool active);
  // Another program asked to open a URL of this application.
  bool handleOpenURL(const Ref<NSURL>& url);
  void receiveRemoteNotification(const Ref<NSDictionary>& payload);
  void receiveMemoryWarning();
  // The user asked to quit: the main run loop stops and the run ends (UIApplicationMain).
  void requestQuit();
  bool isQuitRequested() const noexcept { return quitRequested_; }
  void terminate();

 private:
  UIApplicationDelegate* delegateProtocol() const;

  id delegate_;
  std::string ownURLScheme_;
  bool ownURLSchemeSet_ = false;
  std::vector<std::string> externallyOpened_;
  bool externalOpeningEnabled_ = false;
  bool statusBarHidden_ = false;
  bool idleTimerDisabled_ = false;
  bool networkActivityIndicatorVisible_ = false;
  NSInteger badgeNumber_ = 0;
  bool active_ = false;
  bool quitRequested_ = false;
};
