/*
 * Each double appends a line of text to the same ShellLog, prefixed "base:", "root:" or
 * "services:", so a test can check the order of calls across objects and not just within one.
 * Screens carry their story with them: RecordingServices makes a ShellTestScreen named after the
 * request, and when the delegate hands it to RecordingRootContainer, that name appears again in
 * the container's entry. Answers the delegate depends on, such as authenticated, content and
 * facebookLoggedIn, are public fields that a test sets beforehand.
 */
#pragma once
// For the shell's tests: recording doubles of the application base, the root container and the
// later services, all writing one shared log of what the delegate asked of them, in order.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/BBHAppDelegate.h"
#include "app/shell/BBHApplicationBase.h"
#include "app/shell/BBHRootContainer.h"
#include "app/shell/BBHShellServicesStandIn.h"
#include "gameplay/BBHGame.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIScreen.h"
#include "songs/BBHTrack.h"

using ShellLog = std::shared_ptr<std::vector<std::string>>;

// Lets an entry be written for a null string too; in the log it looks the same as a string that
// says "nil".
inline std::string textOrNil(const Ref<NSString>& text) { return text ? text->utf8() : "nil"; }

// A screen that a double made, named after what made it.
class ShellTestScreen : public UIViewController {
 public:
  explicit ShellTestScreen(std::string what) : what(std::move(what)) {}
  // Read back through dynamic_cast wherever the screen turns up later, as new content, as a
  // presented screen or as a parent.
  std::string what;
};

// Stands in for the application base and leaves the timing to the test: the ready action is stored
// when registered and performed when the test calls readyPoint().
class RecordingApplicationBase : public NSObject, public BBHApplicationBase {
 public:
  explicit RecordingApplicationBase(ShellLog log) : log_(std::move(log)) {}

  // Nothing is performed here. A later registration replaces the earlier one, so readyPoint()
  // reaches the last target given.
  void kithNetReadyTargetActionShowLoadingViewIfNeeded(const id& target, Selector action, bool show) override {
    log_->push_back("base: ready entry " + std::string(action.name()) + (show ? " with wait box" : ""));
    target_ = target;
    action_ = action;
  }
  // The entry records the status bar's state at this very moment, which shows whether the bar was
  // hidden before the connection was handed over.
  void setConnection(const id& given) override {
    log_->push_back(std::string("base: connection") +
                    (UIApplication::sharedApplication()->isStatusBarHidden() ? " (status bar hidden)" : ""));
    connection = given;
  }
  // The entry tells what was already in place when the launch reached the base; with both done it
  // reads "base: launch (game controller) (privacy accepted)". A launch URL goes back to the
  // subclass, not to this object's own applicationHandleOpenURL, so the delegate gets the first
  // say and its answer becomes the result. Without options or without a URL the result is true.
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application, const Ref<NSDictionary>& options,
                                                UIApplicationDelegate& subclass) override {
    auto* delegate = dynamic_cast<BBHAppDelegate*>(&subclass);
    const bool privacy = NSUserDefaults::standardUserDefaults()->boolForKey("KNAcceptedPrivacy");
    log_->push_back(std::string("base: launch") + (delegate && delegate->gameController() ? " (game controller)" : "") +
                    (privacy ? " (privacy accepted)" : ""));
    const auto url = options ? castRef<NSURL>(options->objectForKey(UIApplicationLaunchOptionsURLKey)) : nullptr;
    return url ? subclass.applicationHandleOpenURL(application, url) : true;
  }
  // Answers false for each URL, so one that the delegate passes on to its base counts as not
  // handled.
  bool applicationHandleOpenURL(UIApplication*, const Ref<NSURL>& url) override {
    log_->push_back("base: open " + url->absoluteString()->utf8());
    return false;
  }
  // The question itself is logged, so a test can tell whether it was asked. A const method can do
  // this because log_ only points to the shared list.
  bool localPersonAuthenticated() const override {
    log_->push_back("base: authenticated?");
    return authenticated;
  }

  // The ready point: the registered action with the base as its argument.
  void readyPoint() {
    // Does nothing until a target is registered. The registration is kept, so a test can reach the
    // ready point more than once.
    if (target_) target_->performSelectorWithObject(action_, id(this));
  }

  bool authenticated = false;
  id connection;

 private:
  ShellLog log_;
  id target_;
  // A placeholder that is not performed, as readyPoint() looks at target_ first.
  Selector action_{"none"};
};

class RecordingRootContainer : public UIViewController, public BBHRootContainer {
 public:
  explicit RecordingRootContainer(ShellLog log) : log_(std::move(log)) {}

  Ref<UIView> containerView() override { return view(); }
  void loadView() override { setView(makeRef<UIView>(UIScreen::mainScreen()->bounds())); }
  void viewWillAppear(bool) override { log_->push_back("root: will appear"); }
  void viewDidAppear(bool) override {
    // Tells an appearance inside a window from one announced while the view was still outside it.
    log_->push_back(std::string("root: did appear") + (view()->window() ? " (in the window)" : ""));
  }
  Ref<UIViewController> currentContentViewController() override { return content; }
  // A screen of another class, or null, is logged as "?". It becomes the content all the same, so
  // currentContentViewController() answers the newest screen.
  void replaceContentViewWith(const Ref<UIViewController>& screen) override {
    const auto* made = dynamic_cast<ShellTestScreen*>(screen.get());
    log_->push_back("root: replace content with " + (made ? made->what : std::string("?")));
    content = screen;
  }
  // Only logged: content stays as it was, so currentContentViewController() still answers the
  // screen underneath.
  void presentModalViewControllerAnimated(const Ref<UIViewController>& screen, bool) override {
    const auto* made = dynamic_cast<ShellTestScreen*>(screen.get());
    log_->push_back("root: present " + (made ? made->what : std::string("?")));
  }
  void deallocateViewControllerStack() override { log_->push_back("root: let go of screens"); }
  void workAroundWeirdUIKitHomeButtonBug() override { log_->push_back("root: home button work-around"); }
  void postGameSummaryForGameController(BBHGameController*) override { log_->push_back("root: post-game summary"); }
  void showAdType(NSInteger type) override { log_->push_back("root: show ad " + std::to_string(type)); }
  // The track must not be null, though its uniqueID may be.
  void playTrack(const Ref<BBHTrack>& track) override { log_->push_back("root: play " + textOrNil(track->uniqueID())); }
  void downloadTrack(const id&) override { log_->push_back("root: download"); }

  // Named "home" from the start, so a screen opened over the first content logs " over home".
  Ref<UIViewController> content = makeRef<ShellTestScreen>("home");

 private:
  ShellLog log_;
};

// The later services, recorded; the download is the stand-in's real one.
class RecordingServices : public BBHShellServicesStandIn {
 public:
  explicit RecordingServices(ShellLog log) : log_(std::move(log)) {}

  // With the address X and the starting content as parent, the entry is "services: featured X over
  // home", and the screen returned is named "featured X over home".
  Ref<UIViewController> featuredScreen(const Ref<NSString>& url, const Ref<UIViewController>& parent) override {
    return screen("featured " + textOrNil(url) + parentText(parent));
  }
  Ref<UIViewController> browserScreen(const Ref<NSURL>& url) override {
    return screen("browser " + (url ? url->absoluteString()->utf8() : std::string("nil")));
  }
  // A missing room, or one whose "id" is not a number, logs "nil" in place of the number.
  Ref<UIViewController> liveRoomScreen(const Ref<NSDictionary>& room, const Ref<UIViewController>& parent) override {
    const auto roomID = room ? castRef<NSNumber>(room->objectForKey("id")) : nullptr;
    return screen("live room " + (roomID ? std::to_string(roomID->integerValue()) : std::string("nil")) +
                  parentText(parent));
  }
  // The surrogate is only tested for being there, while the delegate has to be a BBHAppDelegate to
  // be mentioned. The result is a new plain object, enough for a caller that keeps it.
  id beginChallenge(const Ref<NSString>& challengeID, const id& surrogate, const id& delegate) override {
    log_->push_back("services: challenge " + textOrNil(challengeID) + (surrogate ? " from the root" : "") +
                    (dynamic_cast<BBHAppDelegate*>(delegate.get()) ? " told to the delegate" : ""));
    return makeRef<NSObject>();
  }
  // Showing the login panel and logging out do not change this answer; a test changes
  // facebookLoggedIn itself.
  bool facebookIsLoggedIn() override { return facebookLoggedIn; }
  void showFacebookLoginPanel() override { log_->push_back("services: facebook login"); }
  void logoutFromFacebook() override { log_->push_back("services: facebook logout"); }
  id startAdManager(const Ref<NSString>& appID, const Ref<NSString>& secret, const id&) override {
    log_->push_back("services: ads " + textOrNil(appID) + " " + textOrNil(secret));
    return makeRef<NSObject>();
  }
  void createLocationCache() override { log_->push_back("services: location cache"); }
  void sendLiveScoreAborted(BBHGame*) override { log_->push_back("services: live score aborted"); }
  void sendLiveScoreFinished(BBHGame*) override { log_->push_back("services: live score finished"); }

  bool facebookLoggedIn = false;

 private:
  // Empty for a null parent and for a screen that no double made, so the entry then ends without "
  // over".
  static std::string parentText(const Ref<UIViewController>& parent) {
    const auto* made = dynamic_cast<ShellTestScreen*>(parent.get());
    return made ? " over " + made->what : "";
  }
  // The entry is written first, because the text is moved into the screen afterwards.
  Ref<UIViewController> screen(std::string what) {
    log_->push_back("services: " + what);
    return makeRef<ShellTestScreen>(std::move(what));
  }
  ShellLog log_;
};
