#include "platform/ui/UIViewController.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIScreen.h"

Ref<UIView> UIViewController::view() {
  if (!view_) loadView();
  return view_;
}

void UIViewController::setView(const Ref<UIView>& view) {
  if (view_ && view_->viewController().get() == this) view_->setViewController(nullptr);
  view_ = view;
  if (view_) view_->setViewController(this);
}

Ref<UIResponder> UIViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }

void UIViewController::loadView() { setView(makeRef<UIView>(UIScreen::mainScreen()->applicationFrame())); }

void UIViewController::didReceiveMemoryWarning() {
  // A view on screen stays; one that is not is made again when it is next needed.
  if (view_ && !view_->superview()) setView(nullptr);
}

bool UIViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
  return orientation == UIInterfaceOrientationPortrait;
}

BOPBOP_REGISTER(UIViewController) {
  cls.property<&UIViewController::view, &UIViewController::setView>("view");
  cls.method<&UIViewController::isViewLoaded>("isViewLoaded");
  cls.method<&UIViewController::loadView>("loadView");
  cls.method<&UIViewController::didReceiveMemoryWarning>("didReceiveMemoryWarning");
  cls.method<&UIViewController::shouldAutorotateToInterfaceOrientation>("shouldAutorotateToInterfaceOrientation:");
}
