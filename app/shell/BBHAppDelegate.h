#pragma once
// The application's delegate: the launch in its fixed order, the URL commands of the
// application's own scheme, challenge pushes and the device token, the hand-over between the
// menus and a running game (loading shield, info box, spinner), the featured information with
// its start-up image, the purchase and challenge alerts, and the ad views.
//
// The collaborators of later steps sit behind BBHApplicationBase, BBHRootContainer and
// BBHShellServices; the default constructor takes their stand-ins.
//
//   making · launch and life · URL commands · challenges · alerts and purchases · featured
//   information · game road · social library and ads · properties
//
// Files: BBHAppDelegate.cpp (launch, life, properties), BBHAppDelegate+Commands.cpp,
// BBHAppDelegate+Challenges.cpp, BBHAppDelegate+Featured.cpp, BBHAppDelegate+GameRoad.cpp.

#include <functional>
#include <memory>
#include <string>

#include "app/shell/BBHApplicationBase.h"
#include "app/shell/BBHLoadingShieldView.h"
#include "app/shell/BBHRootContainer.h"
#include "app/shell/BBHShellServices.h"
#include "gameplay/BBHGameApplicationDelegate.h"
#include "gameplay/BBHGameController.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

// What the process entry hears of the application: a headless run ends with its game.
struct BBHAppDelegateRunHooks {
  std::function<void(bool answer)> launchURLHandled;  // the answer to the URL that came before the home screen
  std::function<void(BBHGameController& controller)> gameEnded;  // after the menus are back
};

// The delegate's collaborators: each object implements the interface it is named after.
struct BBHAppDelegateParts {
  id applicationBase;                     // BBHApplicationBase
  std::function<id()> makeRootContainer;  // a BBHRootContainer, made at each launch
  std::shared_ptr<BBHShellServices> services;

  static BBHAppDelegateParts standIns();
};

class BBHAppDelegate : public NSObject,
                       public UIApplicationDelegate,
                       public BBHGameApplicationDelegate,
                       public BBHGameControllerDelegate,
                       public UIAlertViewDelegate {
  BOPBOP_CLASS(BBHAppDelegate, NSObject)

  static constexpr NSInteger kFacebookAlertTag = 1002;

  // ---- making ----
  // With the stand-ins, as the process entry makes it. Stores itself as the shared delegate.
  BBHAppDelegate();
  explicit BBHAppDelegate(BBHAppDelegateParts parts);
  ~BBHAppDelegate() override;
  // The instance stored by the last constructor; nil once it is gone.
  static Ref<BBHAppDelegate> sharedDelegate();

  // ---- launch and life ----
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application, const Ref<NSDictionary>& options) override;
  void applicationDidFinishLaunching(UIApplication* application) override;
  void applicationWillResignActive(UIApplication* application) override;
  void applicationDidBecomeActive(UIApplication* application) override;
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication* application,
                                                                   const Ref<NSData>& token) override;
  void applicationDidReceiveRemoteNotification(UIApplication* application, const Ref<NSDictionary>& payload) override;

  // ---- URL commands (BBHAppDelegate+Commands.cpp) ----
  bool applicationHandleOpenURL(UIApplication* application, const Ref<NSURL>& url) override;
  // Sent by the root container once the home screen is up: handles a URL that came earlier.
  void handleLaunchURL();
  // YES only for "play" and "playliveroom" when they start something.
  bool handleCommandURL(const Ref<NSURL>& url);
  void handleFullscreenURL(const Ref<NSURL>& url);
  void handleMinibrowserURL(const Ref<NSURL>& url);
  void handleAdvertismentURL(const Ref<NSURL>& url);
  // The first scheme of the first URL type of the Info.plist.
  Ref<NSString> defaultURLScheme() const;

  // ---- challenges (BBHAppDelegate+Challenges.cpp) ----
  void startChallengeWithId(const Ref<NSString>& challengeID);
  // Sent by the home screen each time it shows.
  void checkForStoredChallenge();
  void askUserIfTheyWantToPlayStoredChallenge();
  void challengeDidCancel(const id& acceptor);
  void challengeShouldBeginWithGameSettings(const id& acceptor, const Ref<NSDictionary>& settings);

  // ---- alerts and purchases (BBHAppDelegate+Challenges.cpp) ----
  void alertViewClickedButtonAtIndex(UIAlertView* alertView, NSInteger buttonIndex) override;
  // A dictionary of titles and links, or anything else for the defaults.
  void suggestPurchase(const id& info);
  void setPurchaseInfo(const id& info) { suggestPurchase(info); }
  // A listed item (BBHDownloadableItem) or nil.
  void setDownloadableTrack(const id& item);

  // ---- featured information (BBHAppDelegate+Featured.cpp) ----
  void setFeaturedInformation(const id& information);
  Ref<NSDictionary> randomOfflineFeaturedInformation() const;
  void downloadStartupImage(const Ref<NSString>& urlString);
  void gameWillStartNotification(const id& notification);
  // Documents + "startupImage".
  static std::string startupImagePath();

  // ---- game road (BBHAppDelegate+GameRoad.cpp) ----
  // The one entry of every game; ignored while another game loads or runs.
  void startGameWithSettings(const Ref<NSDictionary>& settings);
  void startLoadingGameWithSettings(const Ref<NSDictionary>& settings);
  void removeRootViewController(const id& sender);
  void removeLoadingView(const id& sender) override;
  void gameDidEndCompleted(BBHGameController* controller, bool completed) override;
  void spinnerFadeDidStop(const Ref<NSString>& animationID, const id& finished, void* context);

  // ---- social library and ads ----
  void kithNetBecameReady(const id& sender);
  void vorplicationDidFinishAuthentication(const Ref<NSString>& userName);
  void adsReceived() {}
  void adsRequestFailed() {}
  void adForGroupOfType(const Ref<NSString>&, NSInteger) {}
  void internalAdClickedWithURL(const Ref<NSString>& urlString);
  void adResized(const Ref<UIView>& adView);

  // ---- properties ----
  const Ref<UIWindow>& window() const noexcept { return window_; }
  const id& rootViewController() const noexcept { return rootViewController_; }
  const Ref<BBHGameController>& gameController() const noexcept { return gameController_; }
  const Ref<NSDictionary>& featuredInformation() const noexcept { return featuredInformation_; }
  bool playerAuthenticated() const noexcept { return playerAuthenticated_; }
  void setPlayerAuthenticated(bool authenticated) noexcept { playerAuthenticated_ = authenticated; }
  const id& adManager() const noexcept { return adManager_; }
  const id& challengeAcceptor() const noexcept { return challengeAcceptor_; }
  void setChallengeAcceptor(const id& acceptor) { challengeAcceptor_ = acceptor; }
  const Ref<NSURL>& launchURL() const noexcept { return launchURL_; }
  const Ref<NSString>& storedChallengeID() const noexcept { return storedChallengeID_; }
  const Ref<NSString>& storedChallengeMsg() const noexcept { return storedChallengeMsg_; }
  // "kBBHLongAppName" of the Info.plist.
  Ref<NSString> longAppName() const;
  // The loading views, while a game loads.
  const Ref<BBHLoadingShieldView>& loadingView() const noexcept { return loadingView_; }
  const Ref<UIView>& infoBox() const noexcept { return infoBox_; }
  const Ref<UIActivityIndicatorView>& loadingSpinner() const noexcept { return loadingSpinner_; }

  void setValueForKey(const id& value, std::string_view key) override;
  void setRunHooks(BBHAppDelegateRunHooks hooks) { runHooks_ = std::move(hooks); }

 private:
  BBHApplicationBase& base() const { return *base_; }
  BBHRootContainer* root() const;
  UIViewController* rootController() const;
  BBHShellServices& services() const { return *parts_.services; }
  void showChallengeQuestion();
  bool startPlayCommand(const Ref<NSArray>& arguments);
  void finishStartupImageDownload(bool failed, const Ref<NSString>& urlString, const std::string& temporaryPath);
  void cancelStartupImageDownload();

  BBHAppDelegateParts parts_;
  BBHAppDelegateRunHooks runHooks_;
  BBHApplicationBase* base_ = nullptr;
  Ref<UIWindow> window_;
  id rootViewController_;
  Ref<BBHGameController> gameController_;
  Ref<NSDictionary> featuredInformation_;
  Ref<BBHLoadingShieldView> loadingView_;
  Ref<UIActivityIndicatorView> loadingSpinner_;
  Ref<UIView> infoBox_;
  bool playerAuthenticated_ = false;
  id adManager_;
  id challengeAcceptor_;
  std::function<void()> cancelStartupImageDownload_;
  // The running fetch's address and file; the address is recorded only once its image is stored.
  Ref<NSString> startupImageURLStr_;
  std::string startupImageTempPath_;
  Ref<NSURL> launchURL_;
  bool didHandleLaunchURL_ = false;
  bool challengeAlert_ = false;
  bool purchaseAlert_ = false;
  std::string purchaseURLStrings_[2];
  Ref<NSString> storedChallengeID_;
  Ref<NSString> storedChallengeMsg_;
  // The song of the last "download" command, played when the service names no item.
  Ref<NSString> downloadSongID_;
  // From a game's start until its end: a second start meanwhile is ignored.
  bool gameInProgress_ = false;
};
