#pragma once
// A stack of screens under a navigation bar. Pushing slides the new screen in from the right
// and popping slides the top one out; the bar shows the top screen's navigation item, with a back
// button that pops. The delegate hears which screen is about to show and which showed. The
// screens hear appearance calls while the navigation controller's view is in a window (and when
// it is shown itself, it passes its own calls on to the top screen).
//
// Sections: the stack; appearance; the view.

#include <vector>

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"

class UINavigationController;

class UINavigationControllerDelegate {
 public:
  virtual ~UINavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewControllerAnimated(UINavigationController*, UIViewController*, bool) {}
  virtual void navigationControllerDidShowViewControllerAnimated(UINavigationController*, UIViewController*, bool) {}
};

class UINavigationController : public UIViewController {
  BOPBOP_CLASS(UINavigationController, UIViewController)

  UINavigationController() = default;
  explicit UINavigationController(const Ref<UIViewController>& rootViewController);

  // ---- the stack ----
  const std::vector<Ref<UIViewController>>& viewControllers() const noexcept { return stack_; }
  void setViewControllers(std::vector<Ref<UIViewController>> controllers);
  Ref<UIViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  Ref<UIViewController> visibleViewController() const;
  void pushViewControllerAnimated(const Ref<UIViewController>& controller, bool animated);
  // The popped screen, or nil at the root.
  Ref<UIViewController> popViewControllerAnimated(bool animated);
  std::vector<Ref<UIViewController>> popToRootViewControllerAnimated(bool animated);
  // Weak: an object implementing UINavigationControllerDelegate.
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate) { delegate_ = delegate; }

  // ---- appearance: passed on to the top screen ----
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // ---- the view ----
  Ref<UINavigationBar> navigationBar();
  bool isNavigationBarHidden() const noexcept { return navigationBarHidden_; }
  void setNavigationBarHiddenAnimated(bool hidden, bool animated);
  Ref<UIToolbar> toolbar();
  bool isToolbarHidden() const noexcept { return toolbarHidden_; }
  void setToolbarHiddenAnimated(bool hidden, bool animated);
  void loadView() override;

 private:
  UINavigationControllerDelegate* navigationDelegate() const;
  bool onScreen();
  CGRect contentFrame();
  void updateBar();
  // Moves from `from` (may be nil) to the top screen: forward slides in from the right.
  void transition(const Ref<UIViewController>& from, bool forward, bool animated);

  std::vector<Ref<UIViewController>> stack_;
  Weak<NSObject> delegate_;
  Ref<UINavigationBar> bar_;
  Ref<UIToolbar> toolbar_;
  bool navigationBarHidden_ = false;
  bool toolbarHidden_ = true;
};
