#pragma once
// The later screens and services until they come: no screens, no challenge acceptor, nobody
// signed in to Facebook, no ads, no live reports. The single-URL download is real: one HTTP
// fetch written to the file when it succeeds.

#include "app/shell/BBHShellServices.h"

class BBHShellServicesStandIn : public BBHShellServices {
 public:
  Ref<UIViewController> featuredScreen(const Ref<NSString>&, const Ref<UIViewController>&) override { return nullptr; }
  Ref<UIViewController> browserScreen(const Ref<NSURL>&) override { return nullptr; }
  Ref<UIViewController> liveRoomScreen(const Ref<NSDictionary>&, const Ref<UIViewController>&) override {
    return nullptr;
  }
  id beginChallenge(const Ref<NSString>&, const id&, const id&) override { return nullptr; }
  bool facebookIsLoggedIn() override { return false; }
  void showFacebookLoginPanel() override {}
  void logoutFromFacebook() override {}
  id startAdManager(const Ref<NSString>&, const Ref<NSString>&, const id&) override { return nullptr; }
  void createLocationCache() override {}
  void sendLiveScoreAborted(BBHGame*) override {}
  void sendLiveScoreFinished(BBHGame*) override {}
  std::function<void()> downloadURLTo(const Ref<NSString>& url, const std::string& path,
                                      std::function<void(bool failed)> finished) override;
};
