/*
 * Keeps a stack of view controllers and shows the top one between a navigation bar and a toolbar.
 * Pushes, pops and a new top from setViewControllers change the stack first and then go through
 * transition, which compares the old top with the new one, sends the appearance and delegate
 * calls, refreshes the bar and moves the views. Until the view is loaded only the stack and bar
 * are updated, and loadView later places whatever is on top. The bar's back button leads into the
 * same pop path.
 */
#include "platform/ui/UINavigationController.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewTransition.h"
#include "platform/ui/UIWindow.h"

UINavigationController::UINavigationController(const Ref<UIViewController>& rootViewController) {
  if (!rootViewController) return;
  stack_.push_back(rootViewController);
  adoptChild(rootViewController.get());
}

UINavigationControllerDelegate* UINavigationController::navigationDelegate() const {
  // Gives null when the delegate is gone or does not implement the interface, so callers test the
  // result each time.
  return dynamic_cast<UINavigationControllerDelegate*>(delegate_.lock().get());
}

// isViewLoaded is asked first, so that the question alone does not load the view.
bool UINavigationController::onScreen() { return isViewLoaded() && view()->window(); }

// ---- the stack ----

Ref<UIViewController> UINavigationController::visibleViewController() const {
  const Ref<UIViewController> top = topViewController();
  return top && top->modalViewController() ? top->modalViewController() : top;
}

void UINavigationController::setViewControllers(std::vector<Ref<UIViewController>> controllers) {
  const Ref<UIViewController> from = topViewController();
  // Old parents are cleared before the new stack is adopted. A controller can be in both, and the
  // reverse order would leave it without a parent.
  for (const Ref<UIViewController>& controller : stack_) controller->setParentViewController(nullptr);
  stack_ = std::move(controllers);
  for (const Ref<UIViewController>& controller : stack_) adoptChild(controller.get());
  if (topViewController() != from) transition(from, true, false);
}

void UINavigationController::pushViewControllerAnimated(const Ref<UIViewController>& controller, bool animated) {
  if (!controller) return;
  const Ref<UIViewController> from = topViewController();
  stack_.push_back(controller);
  adoptChild(controller.get());
  transition(from, true, animated);
}

Ref<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  // The root stays, so a stack of one or none gives null and changes nothing.
  if (stack_.size() < 2) return nullptr;
  const Ref<UIViewController> popped = stack_.back();
  stack_.pop_back();
  // Runs after the stack has changed, because transition takes the incoming controller from the
  // top. The parent link is cleared only afterwards, so the popped controller still has it when
  // told that it will disappear.
  transition(popped, false, animated);
  popped->setParentViewController(nullptr);
  return popped;
}

std::vector<Ref<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.size() < 2) return {};
  const Ref<UIViewController> from = stack_.back();
  // Copies everything above the root in stack order: from A, B, C it returns B, C. Only C, the old
  // top, takes part in the transition.
  std::vector<Ref<UIViewController>> popped(stack_.begin() + 1, stack_.end());
  stack_.resize(1);
  transition(from, false, animated);
  for (const Ref<UIViewController>& controller : popped) controller->setParentViewController(nullptr);
  return popped;
}

void UINavigationController::transition(const Ref<UIViewController>& from, bool forward, bool animated) {
  // Keeps the controller alive through the calls to the delegate and the children, and in the
  // completion until the views have moved.
  const Ref<UINavigationController> self(this);
  const Ref<UIViewController> to = topViewController();
  // Read once and carried into the completion, so a controller told that it will appear or
  // disappear is also told when it did, even if the window changes in between.
  const bool shown = onScreen();
  // The incoming view loads before it hears that it will appear.
  if (to && isViewLoaded()) to->view();
  if (UINavigationControllerDelegate* delegate = navigationDelegate()) {
    delegate->navigationControllerWillShowViewControllerAnimated(this, to.get(), animated);
  }
  if (shown && from) from->viewWillDisappear(animated);
  if (shown && to) to->viewWillAppear(animated);
  updateBar();
  // Without a view there is nothing to move. The bar's items are already up to date, and loadView
  // places the top controller later.
  if (!isViewLoaded()) return;
  const CGRect content = contentFrame();
  const CGFloat width = content.width();
  std::vector<std::pair<Ref<UIView>, CGRect>> frames;
  if (to) {
    const Ref<UIView> incoming = to->view();
    CGRect start = content;
    // With a width of 320, an animated push starts the incoming view at x 320 and a pop at -320;
    // both end at the content frame. Without animation it starts in place.
    start.origin.x += animated ? (forward ? width : -width) : 0;
    incoming->setFrame(start);
    // Goes in below the bar, so that the bar stays in front while the view slides.
    if (bar_) view()->insertSubviewBelowSubview(incoming, bar_);
    frames.emplace_back(incoming, content);
  }
  // A view that was never loaded is not loaded just to be moved away. When both ends are the same
  // controller it is left out, or one view would get two end frames.
  Ref<UIView> outgoing = from && from != to && from->isViewLoaded() ? from->view() : nullptr;
  if (outgoing) {
    CGRect end = outgoing->frame();
    // The outgoing view leaves on the side opposite to the incoming one: to the left on a push, to
    // the right on a pop.
    end.origin.x += forward ? -width : width;
    frames.emplace_back(outgoing, end);
  }
  transitionViews(frames, animated, self, [self, from, to, outgoing, shown, animated] {
    // The stack may have changed while the views moved. If the old controller is on top again, its
    // view has to stay.
    if (outgoing && self->topViewController() != from) outgoing->removeFromSuperview();
    if (shown && from) from->viewDidDisappear(animated);
    if (shown && to) to->viewDidAppear(animated);
    // Looked up again rather than captured, as the delegate may have gone or been replaced since
    // the transition began.
    if (UINavigationControllerDelegate* delegate = self->navigationDelegate()) {
      delegate->navigationControllerDidShowViewControllerAnimated(self.get(), to.get(), animated);
    }
  });
}

// ---- appearance ----

void UINavigationController::viewWillAppear(bool animated) {
  // Covers the container itself coming on screen, when no transition runs: the delegate and the
  // top controller are told in the same order as there.
  const Ref<UIViewController> top = topViewController();
  if (UINavigationControllerDelegate* delegate = navigationDelegate()) {
    delegate->navigationControllerWillShowViewControllerAnimated(this, top.get(), animated);
  }
  if (top) top->viewWillAppear(animated);
}

void UINavigationController::viewDidAppear(bool animated) {
  const Ref<UIViewController> top = topViewController();
  if (top) top->viewDidAppear(animated);
  if (UINavigationControllerDelegate* delegate = navigationDelegate()) {
    delegate->navigationControllerDidShowViewControllerAnimated(this, top.get(), animated);
  }
}

void UINavigationController::viewWillDisappear(bool animated) {
  // The controller stays on top of the stack, so only it is told and the delegate hears nothing.
  if (const Ref<UIViewController> top = topViewController()) top->viewWillDisappear(animated);
}

void UINavigationController::viewDidDisappear(bool animated) {
  if (const Ref<UIViewController> top = topViewController()) top->viewDidDisappear(animated);
}

// ---- the view ----

Ref<UINavigationBar> UINavigationController::navigationBar() {
  // Made on first use and without loading the view, so a caller can style the bar beforehand.
  if (!bar_) {
    bar_ = makeRef<UINavigationBar>(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().width(), kBarHeight));
    bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The controller owns the bar and the bar owns this handler, so a strong reference would keep
    // both alive for good.
    const Weak<UINavigationController> weak(this);
    bar_->setBackHandler([weak] {
      if (const Ref<UINavigationController> navigation = weak.lock()) navigation->popViewControllerAnimated(true);
    });
    // updateBar does nothing while there is no bar, so a new one has to be filled with the items
    // already on the stack.
    updateBar();
  }
  return bar_;
}

Ref<UIToolbar> UINavigationController::toolbar() {
  if (!toolbar_) {
    toolbar_ = makeRef<UIToolbar>(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().width(), kBarHeight));
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    // Takes over a hidden state that was set before the toolbar existed.
    toolbar_->setHidden(toolbarHidden_);
  }
  return toolbar_;
}

void UINavigationController::updateBar() {
  if (!bar_) return;
  std::vector<Ref<UINavigationItem>> items;
  // Items keep the stack's order, so the last is the bar's top item and the one before it names
  // the back button.
  for (const Ref<UIViewController>& controller : stack_) items.push_back(controller->navigationItem());
  bar_->setItems(std::move(items));
}

CGRect UINavigationController::contentFrame() {
  const CGRect whole = view()->bounds();
  // A translucent bar lies over the content.
  const bool barTakesRoom = !navigationBarHidden_ && bar_ && bar_->barStyle() != UIBarStyleBlackTranslucent;
  const CGFloat top = barTakesRoom ? kBarHeight : 0;
  const CGFloat bottom = toolbarHidden_ ? 0 : kBarHeight;
  // With both bars taking room, a container 460 high gives a content area that starts at
  // kBarHeight and is 460 - 2 * kBarHeight high. A hidden bar gives its share back.
  return CGRectMake(0, top, whole.width(), whole.height() - top - bottom);
}

void UINavigationController::setNavigationBarHiddenAnimated(bool hidden, bool) {
  navigationBarHidden_ = hidden;
  if (bar_) bar_->setHidden(hidden);
  // Before the view is loaded only the flag is kept, and loadView applies it.
  if (isViewLoaded()) {
    if (const Ref<UIViewController> top = topViewController()) top->view()->setFrame(contentFrame());
  }
}

void UINavigationController::setToolbarHiddenAnimated(bool hidden, bool) {
  toolbarHidden_ = hidden;
  if (toolbar_) toolbar_->setHidden(hidden);
  // The top view takes up or gives back the toolbar's room at once; other views on the stack get
  // their frame when they are shown.
  if (isViewLoaded()) {
    if (const Ref<UIViewController> top = topViewController()) top->view()->setFrame(contentFrame());
  }
}

void UINavigationController::loadView() {
  auto container = makeRef<UIView>(UIScreen::mainScreen()->applicationFrame());
  container->setAutoresizesSubviews(true);
  // The container must be set before the calls below, since contentFrame asks for view() and needs
  // it to be there.
  setView(container);
  const Ref<UINavigationBar> bar = navigationBar();
  bar->setHidden(navigationBarHidden_);
  container->addSubview(bar);
  const Ref<UIToolbar> tools = toolbar();
  // The toolbar was made at the top, so it is moved to the bottom edge here. Its flexible top
  // margin then keeps it there when the container changes height.
  tools->setFrame(CGRectMake(0, container->bounds().height() - kBarHeight, container->bounds().width(), kBarHeight));
  container->addSubview(tools);
  if (const Ref<UIViewController> top = topViewController()) {
    const Ref<UIView> content = top->view();
    content->setFrame(contentFrame());
    // Both bars are already in the container, so going in below the navigation bar puts the
    // content behind the two of them.
    container->insertSubviewBelowSubview(content, bar);
  }
}

BOPBOP_REGISTER(UINavigationController) {
  cls.property<&UINavigationController::topViewController>("topViewController");
  cls.property<&UINavigationController::visibleViewController>("visibleViewController");
  cls.method<&UINavigationController::pushViewControllerAnimated>("pushViewController:animated:");
  cls.method<&UINavigationController::popViewControllerAnimated>("popViewControllerAnimated:");
  cls.property<&UINavigationController::navigationBar>("navigationBar");
  cls.property<&UINavigationController::toolbar>("toolbar");
  // Assign storage fits the weak reference in delegate_: the controller does not keep its delegate
  // alive.
  cls.property<&UINavigationController::delegate, &UINavigationController::setDelegate>(
      "delegate", {.storage = PropertyStorage::Assign});
  cls.method<&UINavigationController::setNavigationBarHiddenAnimated>("setNavigationBarHidden:animated:");
  cls.method<&UINavigationController::setToolbarHiddenAnimated>("setToolbarHidden:animated:");
}
