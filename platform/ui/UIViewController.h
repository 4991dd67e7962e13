#pragma once
// The controller of one screen's view. The view is made on first use by loadView (from the
// controller's interface file when it has a name, else an empty view filling the application
// frame), then viewDidLoad runs; a memory warning drops it again through setView(nil) while it is
// off screen, so that a class dropping its outlets there sees every unload. The controller
// follows its view in the responder chain.
//
// Sections: the view; appearance; modal screens; containers and items.
//
// Appearance calls come only from navigation and modal presentation (and from callers that send
// them by hand): a view added with addSubview hears none, and a presenter hears none while its
// modal screen comes and goes. Modal screens stack: presenting from a screen that already shows
// one presents over the top one; dismissing from either side removes the modal screen and those
// over it.

#include <cstdint>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIView.h"

enum UIInterfaceOrientation : int32_t {
  UIInterfaceOrientationPortrait = 1,
  UIInterfaceOrientationPortraitUpsideDown = 2,
  UIInterfaceOrientationLandscapeRight = 3,
  UIInterfaceOrientationLandscapeLeft = 4,
};

class UIBarButtonItem;
class UINavigationController;
class UINavigationItem;

class UIViewController : public UIResponder {
  BOPBOP_CLASS(UIViewController, UIResponder)

  UIViewController();
  // The view comes from the interface file of that name (nil: none) in the bundle (nil: the main one).
  UIViewController(const Ref<NSString>& nibName, const Ref<NSBundle>& bundle);
  ~UIViewController() override;

  // ---- the view ----
  Ref<NSString> nibName() const { return nibName_; }
  Ref<NSBundle> nibBundle() const { return nibBundle_; }
  // Loads the view first when it is not loaded (nil when loadView makes none).
  Ref<UIView> view();
  virtual void setView(const Ref<UIView>& view);
  bool isViewLoaded() const noexcept { return static_cast<bool>(view_); }
  // Makes the view and hands it to setView.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void didReceiveMemoryWarning();
  // Upright portrait only.
  virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation);
  // Touches the view does not take go on to its superview.
  Ref<UIResponder> nextResponder() const override;

  // ---- appearance ----
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}
  virtual void viewWillDisappear(bool) {}
  virtual void viewDidDisappear(bool) {}

  // ---- modal screens ----
  Ref<UIViewController> modalViewController() const { return modal_; }
  virtual void presentModalViewControllerAnimated(const Ref<UIViewController>& controller, bool animated);
  virtual void dismissModalViewControllerAnimated(bool animated);

  // ---- containers and items ----
  // Weak: the navigation controller or presenter holding this one; also set by key-value coding.
  Ref<UIViewController> parentViewController() const { return parent_.lock(); }
  void setParentViewController(const Ref<UIViewController>& parent) { parent_ = parent; }
  // The nearest navigation controller among the parents.
  Ref<UINavigationController> navigationController() const;
  Ref<NSString> title() const { return title_; }
  virtual void setTitle(const Ref<NSString>& title);
  Ref<UINavigationItem> navigationItem();
  bool isEditing() const noexcept { return editing_; }
  virtual void setEditingAnimated(bool editing, bool animated);
  // A bar item showing "Edit", or "Done" while editing, that toggles editing.
  Ref<UIBarButtonItem> editButtonItem();

 protected:
  // A container takes a child; usable in a constructor, where no reference to this may be made.
  void adoptChild(UIViewController* child) const { child->parent_ = Weak<UIViewController>(const_cast<UIViewController*>(this)); }

 private:
  void observeMemoryWarnings();
  void showModal(const Ref<UIViewController>& modal, bool animated);
  void hideModal(bool animated);
  void updateEditButton();

  Ref<UIView> view_;
  Ref<NSArray> nibObjects_;  // the interface file's top-level objects, kept with the view
  Ref<NSString> nibName_;
  Ref<NSBundle> nibBundle_;
  Ref<NSString> title_;
  Ref<UINavigationItem> navigationItem_;
  Ref<UIBarButtonItem> editButtonItem_;
  Ref<UIViewController> modal_;
  Weak<UIViewController> parent_;
  bool editing_ = false;
  bool observing_ = false;
};
