/*
 * Loads a controller's view on demand, drops it on a memory warning while it has no superview, and
 * slides modal screens in and out. The view pointer is assigned only in setView, which also
 * maintains the view's link back to its controller. Presenting and dismissing work on two links,
 * the presenter's modal_ and the modal screen's parent; both change before the appearance calls,
 * and the closing call is handed to the transition as its completion. Local references keep
 * controllers alive while overridable methods run.
 */
#include "platform/ui/UIViewController.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UINibLoading.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewTransition.h"
#include "platform/ui/UIWindow.h"

UIViewController::UIViewController() = default;

// Only remembers where the view comes from; nothing is read until view() is first called.
UIViewController::UIViewController(const Ref<NSString>& nibName, const Ref<NSBundle>& bundle)
    : nibName_(nibName), nibBundle_(bundle) {}

// The warning handler captures a bare this, so the registration must end before the object does.
UIViewController::~UIViewController() {
  if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// ---- the view ----

Ref<UIView> UIViewController::view() {
  if (!view_) {
    // Keeps the controller alive if an override of loadView or viewDidLoad releases the last
    // outside reference.
    const Ref<UIViewController> self(this);
    // An override must not call view() before it has called setView: view_ is still null then, and
    // the load would start again.
    loadView();
    // A class whose loadView makes no view has none.
    if (!view_) return nullptr;
    observeMemoryWarnings();
    // view_ is set by now, so viewDidLoad can call view() without starting another load.
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(const Ref<UIView>& view) {
  // The old view's link is cleared only if it still points here; another controller may have taken
  // that view since.
  if (view_ && view_->viewController().get() == this) view_->setViewController(nullptr);
  view_ = view;
  if (view_) view_->setViewController(this);
}

// Reads view_ directly, so walking the responder chain does not load a view.
Ref<UIResponder> UIViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }

void UIViewController::loadView() {
  if (nibName_) {
    Ref<NSError> error;
    const Ref<NSBundle> bundle = nibBundle_ ? nibBundle_ : NSBundle::mainBundle();
    // Success returns without calling setView here, so loading the file has to connect the view
    // itself. A null result is logged and falls through to the empty view.
    if ((nibObjects_ = loadNibNamed(bundle, nibName_->UTF8String(), Ref<UIViewController>(this), &error))) return;
    NSLog("%s: %@", className().c_str(), error.get());
  }
  setView(makeRef<UIView>(UIScreen::mainScreen()->applicationFrame()));
}

void UIViewController::observeMemoryWarnings() {
  // The view can be loaded again after a warning has dropped it; the flag keeps that from
  // registering a second handler.
  if (observing_) return;
  observing_ = true;
  NSNotificationCenter::defaultCenter()->addObserver(
      Ref<UIViewController>(this),
      [this](NSNotification*) {
        // The handler holds no reference of its own, so one is taken for the length of the call.
        const Ref<UIViewController> self(this);
        didReceiveMemoryWarning();
      },
      std::string(UIApplicationDidReceiveMemoryWarningNotification), nullptr);
}

// The test is for a superview, not a window: a view inside a detached parent stays loaded. Using
// view_ rather than view() means a warning never causes a load.
void UIViewController::didReceiveMemoryWarning() {
  // A view on screen stays; one that is not is made again when it is next needed. The unload goes
  // through setView, where subclasses drop the outlets into the old view.
  if (view_ && !view_->superview()) {
    setView(nullptr);
    // Released after setView, so the top-level objects are still there while an override clears
    // its outlets.
    nibObjects_ = nullptr;
  }
}

bool UIViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
  return orientation == UIInterfaceOrientationPortrait;
}

// ---- modal screens ----

void UIViewController::presentModalViewControllerAnimated(const Ref<UIViewController>& controller, bool animated) {
  if (!controller) return;
  if (modal_) {
    // Passes the request up the stack: if A shows B and B shows C, presenting D from A goes
    // through B to C, which has no modal screen and shows it.
    modal_->presentModalViewControllerAnimated(controller, animated);
    return;
  }
  showModal(controller, animated);
}

void UIViewController::showModal(const Ref<UIViewController>& modal, bool animated) {
  const Ref<UIViewController> self(this);
  Ref<UIWindow> window = view_ ? view_->window() : nullptr;
  // A presenter whose view is not loaded or not in a window borrows the key window.
  if (!window) window = UIWindow::keyWindow();
  // Both links are set before the modal view loads, so its viewDidLoad can already find the
  // presenter.
  modal_ = modal;
  modal->setParentViewController(self);
  const Ref<UIView> shown = modal->view();
  const CGRect frame = UIScreen::mainScreen()->applicationFrame();
  CGRect below = frame;
  // Moving down by the full screen height puts the start out of sight: with a screen 480 high and
  // a frame starting at y 20, the slide begins at y 500.
  below.origin.y += UIScreen::mainScreen()->bounds().height();
  shown->setFrame(animated ? below : frame);
  modal->viewWillAppear(animated);
  if (window) window->addSubview(shown);
  // The completion holds its own reference to the modal controller, which may be dismissed before
  // the transition ends.
  transitionViews({{shown, frame}}, animated, modal, [modal, animated] { modal->viewDidAppear(animated); });
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) {
  // A screen's own modal goes first: if A shows B and B shows C, the call on B removes C and
  // leaves B in place.
  if (modal_) {
    hideModal(animated);
    return;
  }
  // Sent to the modal screen itself: its presenter takes it away.
  const Ref<UIViewController> parent = parentViewController();
  // The parent may instead be a navigation controller holding this screen, so nothing happens
  // unless it is presenting this one.
  if (parent && parent->modal_.get() == this) parent->hideModal(animated);
}

void UIViewController::hideModal(bool animated) {
  const Ref<UIViewController> modal = modal_;
  if (!modal) return;
  // Screens stacked over it leave with it, at once.
  if (modal->modal_) modal->hideModal(false);
  // Cleared before viewWillDisappear, so a screen presented from there takes the free place rather
  // than stacking on the one leaving. The local reference keeps the modal controller alive from
  // here.
  modal_ = nullptr;
  modal->setParentViewController(nullptr);
  modal->viewWillDisappear(animated);
  const Ref<UIView> shown = modal->view();
  CGRect below = shown->frame();
  below.origin.y += UIScreen::mainScreen()->bounds().height();
  // The view stays in its superview while it slides and is taken out in the completion, before
  // viewDidDisappear.
  transitionViews({{shown, below}}, animated, modal, [modal, shown, animated] {
    shown->removeFromSuperview();
    modal->viewDidDisappear(animated);
  });
}

// ---- containers and items ----

Ref<UINavigationController> UIViewController::navigationController() const {
  // Starts at the parent, so a navigation controller does not find itself. Presenters count as
  // parents, so a modal screen finds the navigation controller its presenter sits in.
  for (Ref<UIViewController> step = parentViewController(); step; step = step->parentViewController()) {
    if (auto* navigation = dynamic_cast<UINavigationController*>(step.get())) return Ref<UINavigationController>(navigation);
  }
  return nullptr;
}

void UIViewController::setTitle(const Ref<NSString>& title) {
  title_ = title;
  // An item not yet made is left alone, since navigationItem() gives it the current title when it
  // creates it.
  if (navigationItem_) navigationItem_->setTitle(title);
}

Ref<UINavigationItem> UIViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = makeRef<UINavigationItem>(title_);
  return navigationItem_;
}

void UIViewController::setEditingAnimated(bool editing, bool) {
  // An override that does not call this one leaves both the flag and the button unchanged.
  editing_ = editing;
  updateEditButton();
}

Ref<UIBarButtonItem> UIViewController::editButtonItem() {
  if (!editButtonItem_) {
    // Created without a title; updateEditButton fills in title and style from the current state,
    // so a button first asked for during editing reads "Done".
    editButtonItem_ = UIBarButtonItem::itemWithTitle(nullptr, UIBarButtonItemStyleBordered, Ref<UIViewController>(this),
                                                     Selector("toggleEditing"));
    updateEditButton();
  }
  return editButtonItem_;
}

void UIViewController::updateEditButton() {
  if (!editButtonItem_) return;
  editButtonItem_->setTitle(editing_ ? "Done"_ns : "Edit"_ns);
  editButtonItem_->setStyle(editing_ ? UIBarButtonItemStyleDone : UIBarButtonItemStyleBordered);
}

// Binds selector names to the methods, so the strings are what messages and key-value access rely
// on. Reading "view" runs the loading getter; "isViewLoaded" asks without loading.
BOPBOP_REGISTER(UIViewController) {
  cls.property<&UIViewController::view, &UIViewController::setView>("view");
  cls.property<&UIViewController::nibName>("nibName");
  cls.property<&UIViewController::nibBundle>("nibBundle");
  cls.method<&UIViewController::isViewLoaded>("isViewLoaded");
  cls.method<&UIViewController::loadView>("loadView");
  cls.method<&UIViewController::viewDidLoad>("viewDidLoad");
  cls.method<&UIViewController::didReceiveMemoryWarning>("didReceiveMemoryWarning");
  cls.method<&UIViewController::shouldAutorotateToInterfaceOrientation>("shouldAutorotateToInterfaceOrientation:");
  cls.method<&UIViewController::viewWillAppear>("viewWillAppear:");
  cls.method<&UIViewController::viewDidAppear>("viewDidAppear:");
  cls.method<&UIViewController::viewWillDisappear>("viewWillDisappear:");
  cls.method<&UIViewController::viewDidDisappear>("viewDidDisappear:");
  cls.property<&UIViewController::modalViewController>("modalViewController");
  cls.method<&UIViewController::presentModalViewControllerAnimated>("presentModalViewController:animated:");
  cls.method<&UIViewController::dismissModalViewControllerAnimated>("dismissModalViewControllerAnimated:");
  // Assign matches parent_, which is weak: parents hold their children, and a strong link back
  // would make a cycle.
  cls.property<&UIViewController::parentViewController, &UIViewController::setParentViewController>(
      "parentViewController", {.storage = PropertyStorage::Assign});
  cls.property<&UIViewController::navigationController>("navigationController");
  cls.property<&UIViewController::title, &UIViewController::setTitle>("title", {.storage = PropertyStorage::Copy});
  cls.property<&UIViewController::navigationItem>("navigationItem");
  cls.property<&UIViewController::editButtonItem>("editButtonItem");
  cls.method<&UIViewController::isEditing>("isEditing");
  cls.method<&UIViewController::setEditingAnimated>("setEditing:animated:");
  // The target of the edit button's action. It goes through the virtual setter, so an override
  // sees taps as well as direct calls.
  cls.method("toggleEditing", [](UIViewController* self) { self->setEditingAnimated(!self->isEditing(), true); });
}
