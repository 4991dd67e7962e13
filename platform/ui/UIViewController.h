#pragma once
// The controller of one screen's view. The view is made on first use by loadView (the default
// is an empty view filling the application frame) and can be dropped again; a memory warning
// drops it while it is off screen.

#include <cstdint>

#include "platform/runtime/NSObject.h"
#include "platform/ui/UIView.h"

enum UIInterfaceOrientation : int32_t {
  UIInterfaceOrientationPortrait = 1,
  UIInterfaceOrientationPortraitUpsideDown = 2,
  UIInterfaceOrientationLandscapeRight = 3,
  UIInterfaceOrientationLandscapeLeft = 4,
};

class UIViewController : public NSObject {
  BOPBOP_CLASS(UIViewController, NSObject)

  UIViewController() = default;

  // Loads the view first when it is not loaded.
  Ref<UIView> view();
  void setView(const Ref<UIView>& view) { view_ = view; }
  bool isViewLoaded() const noexcept { return static_cast<bool>(view_); }

  // Makes the view and hands it to setView.
  virtual void loadView();
  virtual void didReceiveMemoryWarning();
  // Upright portrait only.
  virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation);

 private:
  Ref<UIView> view_;
};
