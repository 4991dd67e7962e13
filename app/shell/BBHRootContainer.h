#pragma once
// What the application delegate asks of the root container, the screen that holds the menus.
// BBHRootContainerStandIn answers until the real container comes.

#include "platform/foundation/FoundationTypes.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

class BBHGameController;
class BBHTrack;

class BBHRootContainer {
 public:
  virtual ~BBHRootContainer() = default;

  virtual Ref<UIView> containerView() = 0;
  virtual void viewWillAppear(bool animated) = 0;
  virtual void viewDidAppear(bool animated) = 0;
  // The screen it shows now; nil before the home screen.
  virtual Ref<UIViewController> currentContentViewController() = 0;
  virtual void replaceContentViewWith(const Ref<UIViewController>& screen) = 0;
  virtual void presentModalViewControllerAnimated(const Ref<UIViewController>& screen, bool animated) = 0;
  // Lets go of its screens while a game runs.
  virtual void deallocateViewControllerStack() = 0;
  virtual void workAroundWeirdUIKitHomeButtonBug() = 0;
  // postGameSummaryForGameController:
  virtual void postGameSummaryForGameController(BBHGameController* controller) = 0;
  // showAdType: (0: the start-up interstitial).
  virtual void showAdType(NSInteger type) = 0;
  virtual void playTrack(const Ref<BBHTrack>& track) = 0;
  // downloadTrack: with a listed item.
  virtual void downloadTrack(const id& item) = 0;
};
