/*
 * Builds the delegate from its collaborators, runs the launch and routes what the system, the game
 * service and the ad engine send afterwards. Launch makes the root container first and asks the
 * service for featured information later; that answer returns through setValueForKey, which passes
 * it to the matching setter. A challenge push that opens the application starts its challenge
 * directly, while one that arrives later is stored and asked about. The registration at the end
 * makes the methods reachable by selector name, which the delayed calls, notifications and
 * animations here depend on.
 */
#include "app/shell/BBHAppDelegate.h"

#include "app/shell/BBHApplicationBaseStandIn.h"
#include "app/shell/BBHRootContainerStandIn.h"
#include "app/shell/BBHShellServicesStandIn.h"
#include "app/shell/CommandURL.h"
#include "net/Networking/BBHConnection.h"
#include "net/Settings/KNAppSpecificSettingsController.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/DeviceIdentifier.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIScreen.h"
#include "songs/BBHLocalTrackDatabase.h"

namespace {

// The slot is weak, so sharing the delegate does not keep it alive. Being a local static, it is
// ready on first use, whatever the start order of other files.
Weak<BBHAppDelegate>& sharedSlot() {
  static Weak<BBHAppDelegate> delegate;
  return delegate;
}

// "%02X" per byte, no separators.
Ref<NSString> hexadecimalPairs(const NSData& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : bytes.byteVector()) {
    // High half first, then low: the bytes 0x0A and 0xF3 become "0AF3". Zero halves are kept, so
    // each byte gives two characters.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return NSString::stringWithUTF8String(text);
}

// "aps"/"challenge_hash" of a push, nil unless it is non-empty text.
Ref<NSString> pushedChallengeID(const Ref<NSDictionary>& aps) {
  // A hash of another type, such as a number, is treated like a missing one.
  auto challengeID = aps ? castRef<NSString>(aps->objectForKey("challenge_hash")) : nullptr;
  return challengeID && challengeID->length() > 0 ? challengeID : nullptr;
}

}  // namespace

// ---- making ----

BBHAppDelegateParts BBHAppDelegateParts::standIns() {
  // The root container is given as a function and not as an object, because it is made during the
  // launch and not with the delegate.
  return {makeRef<BBHApplicationBaseStandIn>(), [] { return id(makeRef<BBHRootContainerStandIn>()); },
          std::make_shared<BBHShellServicesStandIn>()};
}

BBHAppDelegate::BBHAppDelegate() : BBHAppDelegate(BBHAppDelegateParts::standIns()) {}

// parts_ owns the application base and base_ only points into it, so parts_ has to be declared,
// and thereby initialised, before base_. The object must implement BBHApplicationBase: the cast
// gives null otherwise, and base() dereferences it unchecked.
BBHAppDelegate::BBHAppDelegate(BBHAppDelegateParts parts)
    : parts_(std::move(parts)),
      base_(dynamic_cast<BBHApplicationBase*>(parts_.applicationBase.get())),
      window_(makeRef<UIWindow>(UIScreen::mainScreen()->bounds())) {
  // A later instance takes over the slot, so sharedDelegate answers with the one constructed last.
  sharedSlot() = this;
}

// A running image fetch has registered the delegate for the game-start notification; both the
// registration and the fetch end here.
BBHAppDelegate::~BBHAppDelegate() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  cancelStartupImageDownload();
}

Ref<BBHAppDelegate> BBHAppDelegate::sharedDelegate() { return sharedSlot().lock(); }

// Null before the launch has made the container, and also when the object does not implement the
// interface, which is why callers test the result.
BBHRootContainer* BBHAppDelegate::root() const { return dynamic_cast<BBHRootContainer*>(rootViewController_.get()); }

UIViewController* BBHAppDelegate::rootController() const {
  return dynamic_cast<UIViewController*>(rootViewController_.get());
}

// ---- launch and life ----

bool BBHAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                              const Ref<NSDictionary>& options) {
  // Holds the delegate for the whole launch and supplies the reference that the calls below hand
  // out.
  const Ref<BBHAppDelegate> self(this);
  // What the main interface file does before the launch: the window shows, and the delegate is
  // the one the game asks to take the loading views away.
  window_->makeKeyAndVisible();
  BBHGameApplicationDelegate::setSharedDelegate(self);

  // The token, if granted, arrives later in
  // applicationDidRegisterForRemoteNotificationsWithDeviceToken.
  application->registerForRemoteNotificationTypes(UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeAlert);
  base().kithNetReadyTargetActionShowLoadingViewIfNeeded(self, Selector("kithNetBecameReady:"), false);
  application->setStatusBarHidden(true);
  // The base gets its connection before its own launch method runs further down.
  base().setConnection(BBHConnection::connection());

  rootViewController_ = parts_.makeRootContainer();
  if (BBHRootContainer* container = root()) {
    // The appearance calls are made by hand around addSubview, in the usual order: will appear,
    // view added, did appear.
    container->viewWillAppear(true);
    window_->addSubview(container->containerView());
    container->viewDidAppear(true);
  }

  gameController_ = makeRef<BBHGameController>();
  gameController_->setDelegate(self);
  // The answer comes back through setValueForKey under this key. It is requested after the
  // container is made, because setFeaturedInformation may want to show an interstitial on it.
  BBHConnection::connection()->sendFeaturedInformationToKey(self, "featuredInformation"_ns);
  // A first reading; kithNetBecameReady takes it again once the social library is ready.
  playerAuthenticated_ = base().localPersonAuthenticated();
  NSUserDefaults::standardUserDefaults()->setBoolForKey(true, "KNAcceptedPrivacy");
  base().applicationDidFinishLaunchingWithOptions(application, options, *this);

  adManager_ = services().startAdManager(castRef<NSString>(KNAppSpecificSettingsController::settingNamed("apiKey")),
                                         castRef<NSString>(KNAppSpecificSettingsController::settingNamed("apiSecret")),
                                         self);
  BBHLocalTrackDatabase::sharedDatabase()->tracks();
  // An unset default reads as false, so no location cache is made until the setting is switched
  // on.
  if (NSUserDefaults::standardUserDefaults()->boolForKey("kVorLiveSettingShouldSendLocation")) {
    services().createLocationCache();
  }

  const auto push = options ? castRef<NSDictionary>(options->objectForKey(UIApplicationLaunchOptionsRemoteNotificationKey))
                            : nullptr;
  if (const auto challengeID = pushedChallengeID(push ? castRef<NSDictionary>(push->objectForKey("aps")) : nullptr)) {
    // A delay of zero still waits for the run loop, so the challenge starts after the launch has
    // returned. The captured references keep the delegate and the hash alive until then.
    NSDelayedPerforming::performAfterDelay(self, Selector("startChallengeWithId:"), challengeID, 0,
                                           [self, challengeID] { self->startChallengeWithId(challengeID); });
  }
  return true;
}

void BBHAppDelegate::applicationDidFinishLaunching(UIApplication* application) {
  // With nil options there is no push to look for, so this road never starts a challenge.
  applicationDidFinishLaunchingWithOptions(application, nullptr);
}

void BBHAppDelegate::applicationWillResignActive(UIApplication*) {
  // Between launch and the first game this reaches the controller made at launch, not a running
  // game.
  if (gameController_) gameController_->resignActive();
}

void BBHAppDelegate::applicationDidBecomeActive(UIApplication*) {
  if (gameController_) gameController_->becomeActive();
}

void BBHAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication*,
                                                                                const Ref<NSData>& token) {
  if (!token) return;
  auto registration = NSMutableDictionary::dictionary();
  // The identifier is left out when the device gives none; the token is sent all the same.
  if (const auto device = DeviceIdentifier::uniqueIdentifier()) registration->setObjectForKey(device, "device_id");
  registration->setObjectForKey(hexadecimalPairs(*token), "device_token");
  BBHConnection::connection()->submitDeviceTokenInformation(registration);
}

void BBHAppDelegate::applicationDidReceiveRemoteNotification(UIApplication*, const Ref<NSDictionary>& payload) {
  const auto aps = payload ? castRef<NSDictionary>(payload->objectForKey("aps")) : nullptr;
  const auto challengeID = pushedChallengeID(aps);
  if (!challengeID) return;
  // Stored whether or not a game is running. During a game nothing is asked now, and the question
  // is left to checkForStoredChallenge, which the home screen sends when it shows. A second push
  // before that replaces the first.
  storedChallengeID_ = challengeID;
  // aps cannot be nil here, since a challenge hash was found in it. An alert that is a dictionary
  // and not plain text leaves the message nil.
  storedChallengeMsg_ = castRef<NSString>(aps->objectForKey("alert"));
  if (!gameController_ || !gameController_->game()) askUserIfTheyWantToPlayStoredChallenge();
}

// ---- social library and ads ----

void BBHAppDelegate::kithNetBecameReady(const id&) { playerAuthenticated_ = base().localPersonAuthenticated(); }

// Can only switch the flag on: an empty or missing name leaves an earlier authentication as it
// was.
void BBHAppDelegate::vorplicationDidFinishAuthentication(const Ref<NSString>& userName) {
  if (userName && userName->length() > 0) playerAuthenticated_ = true;
}

void BBHAppDelegate::internalAdClickedWithURL(const Ref<NSString>& urlString) {
  // An ad's address comes from the ad engine: only web pages are shown.
  if (const Ref<NSURL> page = command_url::webURL(urlString)) handleFullscreenURL(page);
}

void BBHAppDelegate::adResized(const Ref<UIView>& adView) {
  if (!adView) return;
  const CGSize size = adView->frame().size;
  // Places the ad at the bottom of a screen 480 points high: an ad 50 high gets y = 480 - 50 =
  // 430.
  adView->setFrame(CGRectMake(0, 480 - size.height, size.width, size.height));
  BBHRootContainer* container = root();
  const Ref<UIView> containerView = container ? container->containerView() : nullptr;
  // Only the horizontal centre follows the container; y keeps the value just set. Without a
  // container the ad stays at the left edge.
  if (containerView) adView->setCenter(CGPointMake(containerView->center().x, adView->center().y));
}

// ---- properties ----

Ref<NSString> BBHAppDelegate::longAppName() const {
  return castRef<NSString>(NSBundle::mainBundle()->objectForInfoDictionaryKey("kBBHLongAppName"));
}

// Keys handled here go to their setters, and the rest fall through to the ordinary key-value
// handling of NSObject. The strings have to match the keys given with the requests, such as
// "featuredInformation" at launch.
void BBHAppDelegate::setValueForKey(const id& value, std::string_view key) {
  // The game service's answers by key.
  if (key == "featuredInformation") return setFeaturedInformation(value);
  if (key == "downloadableTrack") return setDownloadableTrack(value);
  if (key == "purchaseInfo") return setPurchaseInfo(value);
  NSObject::setValueForKey(value, key);
}

// Each string must equal the selector used elsewhere, colons included:
// "gameWillStartNotification:" for the notification centre and
// "spinnerFadeDidStop:finished:context:" for the spinner's animation. When a method is renamed,
// the string and its users have to stay in step.
BOPBOP_REGISTER(BBHAppDelegate) {
  using Self = BBHAppDelegate;
  cls.classMethod<&Self::sharedDelegate>("sharedDelegate");
  cls.method<&Self::handleLaunchURL>("handleLaunchURL");
  cls.method<&Self::handleCommandURL>("handleCommandURL:");
  cls.method<&Self::startGameWithSettings>("startGameWithSettings:");
  cls.method<&Self::startLoadingGameWithSettings>("startLoadingGameWithSettings:");
  cls.method<&Self::removeRootViewController>("removeRootViewController:");
  cls.method<&Self::removeLoadingView>("removeLoadingView:");
  cls.method<&Self::startChallengeWithId>("startChallengeWithId:");
  cls.method<&Self::checkForStoredChallenge>("checkForStoredChallenge");
  cls.method<&Self::challengeDidCancel>("challengeDidCancel:");
  cls.method<&Self::challengeShouldBeginWithGameSettings>("challengeShouldBegin:withGameSettings:");
  cls.method<&Self::suggestPurchase>("suggestPurchase:");
  cls.method<&Self::setFeaturedInformation>("setFeaturedInformation:");
  cls.method<&Self::setDownloadableTrack>("setDownloadableTrack:");
  cls.method<&Self::setPurchaseInfo>("setPurchaseInfo:");
  cls.method<&Self::randomOfflineFeaturedInformation>("randomOfflineFeaturedInformation");
  cls.method<&Self::gameWillStartNotification>("gameWillStartNotification:");
  cls.method<&Self::spinnerFadeDidStop>("spinnerFadeDidStop:finished:context:");
  cls.method<&Self::kithNetBecameReady>("kithNetBecameReady:");
  cls.method<&Self::vorplicationDidFinishAuthentication>("vorplicationDidFinishAuthentication:");
  cls.method<&Self::adsReceived>("adsReceived");
  cls.method<&Self::adsRequestFailed>("adsRequestFailed");
  cls.method<&Self::adForGroupOfType>("adForGroup:ofType:");
  cls.method<&Self::internalAdClickedWithURL>("internalAdClickedWithURL:");
  cls.method<&Self::adResized>("adResized:");
  cls.property<&Self::playerAuthenticated, &Self::setPlayerAuthenticated>("playerAuthenticated");
}
