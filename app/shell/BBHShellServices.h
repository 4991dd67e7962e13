#pragma once
// The collaborators of the application delegate that come with later screens and services:
// featured, browser and live-room screens, the challenge acceptor, the Facebook session, the ad
// manager, the live-play location cache and score reports, and the single-URL downloader.
// BBHShellServicesStandIn answers until they come: no screens, nothing signed in.

#include <functional>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIViewController.h"

class BBHGame;

class BBHShellServices {
 public:
  virtual ~BBHShellServices() = default;

  // The shared FeaturedViewController scaling its page to fit, with the page and its parent.
  virtual Ref<UIViewController> featuredScreen(const Ref<NSString>& urlString, const Ref<UIViewController>& parent) = 0;
  // A KNBrowserViewController made with initWithURL:.
  virtual Ref<UIViewController> browserScreen(const Ref<NSURL>& url) = 0;
  // A BBHLiveRoomViewController made with initWithRoom:, with its parent.
  virtual Ref<UIViewController> liveRoomScreen(const Ref<NSDictionary>& room, const Ref<UIViewController>& parent) = 0;
  // +[BBHChallengeAcceptor challengeAcceptorWithChallengeId:surrogateViewController:delegate:],
  // then begin; the acceptor, or nil.
  virtual id beginChallenge(const Ref<NSString>& challengeID, const id& surrogate, const id& delegate) = 0;

  // The FacebookConnectController, made on first use.
  virtual bool facebookIsLoggedIn() = 0;
  virtual void showFacebookLoginPanel() = 0;
  virtual void logoutFromFacebook() = 0;

  // A VORAdManager made with initWithAppID:secret:, its delegate set, asked to startRequestForAds.
  virtual id startAdManager(const Ref<NSString>& appID, const Ref<NSString>& secret, const id& delegate) = 0;
  // +[BBHLocationCache sharedCache].
  virtual void createLocationCache() = 0;
  // The shared BBHLiveConnection's final score of a live game: sendScoreInGame:aborted: YES, or
  // sendScoreInGame:isFinished: YES.
  virtual void sendLiveScoreAborted(BBHGame* game) = 0;
  virtual void sendLiveScoreFinished(BBHGame* game) = 0;

  // +[Downloader downloadURL:to:delegate:selector:]: `finished` hears once whether it failed,
  // on the main loop; the answer cancels the download (after which `finished` hears failure).
  virtual std::function<void()> downloadURLTo(const Ref<NSString>& url, const std::string& path,
                                              std::function<void(bool failed)> finished) = 0;
};
