#pragma once
// The controller of one screen's view. The view is made on first use by loadView (the default
// is an empty view filling the application frame) and can be dropped again; a memory warning
// drops it while it is off screen. The controller follows its view in the responder chain.

#include <cstdint>

#include "platform/ui/UIResponder.h"
#include "platform/ui/UIView.h"

enum UIInterfaceOrientation : int32_t {
  UIInterfaceOrientationPortrait = 1,
  UIInterfaceOrientationPortraitUpsideDown = 2,
  UIInterfaceOrientationLandscapeRight = 3,
  UIInterfaceOrientationLandscapeLeft = 4,
};

class UIViewController : public UIResponder {
  BOPBOP_CLASS(UIViewController, UIResponder)

  UIViewController() = default;

  // Loads the view first when it is not loaded.
  Ref<UIView> view();
  void setView(const Ref<UIView>& view);
  bool isViewLoaded() const noexcept { return static_cast<bool>(view_); }

  // Makes the view and hands it to setView.
  virtual void loadView();
  virtual void didReceiveMemoryWarning();
  // Upright portrait only.
  virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation);
  // Touches the view does not take go on to its superview.
  Ref<UIResponder> nextResponder() const override;

 private:
  Ref<UIView> view_;
};
