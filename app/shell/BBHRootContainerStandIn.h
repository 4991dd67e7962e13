#pragma once
// The root container until the real one comes: an empty full-screen view and no screens. Once
// its view has appeared it tells the application delegate, on the next turn of the run loop,
// that the home screen is up (handleLaunchURL), without the logo's wait.

#include "app/shell/BBHRootContainer.h"

class BBHRootContainerStandIn : public UIViewController, public BBHRootContainer {
  BOPBOP_CLASS(BBHRootContainerStandIn, UIViewController)

  Ref<UIView> containerView() override { return view(); }
  void loadView() override;
  void viewWillAppear(bool) override {}
  void viewDidAppear(bool animated) override;
  Ref<UIViewController> currentContentViewController() override { return nullptr; }
  void replaceContentViewWith(const Ref<UIViewController>&) override {}
  void presentModalViewControllerAnimated(const Ref<UIViewController>&, bool) override {}
  void deallocateViewControllerStack() override {}
  void workAroundWeirdUIKitHomeButtonBug() override {}
  void postGameSummaryForGameController(BBHGameController*) override {}
  void showAdType(NSInteger) override {}
  void playTrack(const Ref<BBHTrack>&) override {}
  void downloadTrack(const id&) override {}

 private:
  bool homeScreenAnnounced_ = false;
};
